// Writers of the game's file formats for the synthetic archive: BM2 picture entries and the
// PACK index with its data file. Deterministic: the junk they put where the formats allow any
// bytes comes from a fixed-seed generator.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/Bm2Layout.h"

namespace popuran::demo {

// A palette entry of a BM2 picture: alpha 0 is transparent, 128 and above opaque.
struct TRgba {
  std::uint8_t r;
  std::uint8_t g;
  std::uint8_t b;
  std::uint8_t a;
  bool operator==(const TRgba&) const = default;
};

using TBm2Palette = std::array<TRgba, kBm2PaletteEntries>;

// A BM2 entry: the header (its reserved fields and the game's bytes at its end hold junk that a
// decoder must not rely on), the palette as red, green, blue, alpha, and the rows with the top
// row first. pixels holds width × height palette indices, top row first.
// std::invalid_argument when the sizes do not fit.
std::vector<std::uint8_t> MakeBm2(std::int32_t width, std::int32_t height,
                                  const TBm2Palette& palette,
                                  const std::vector<std::uint8_t>& pixels);

struct TArchiveEntry {
  // The raw bytes of the 24-byte name field; a shorter name is padded with NUL bytes, so bytes
  // after an embedded NUL stay in the field.
  std::string name;
  std::vector<std::uint8_t> bytes;
};

struct TArchiveBytes {
  std::vector<std::uint8_t> index;
  std::vector<std::uint8_t> data;
};

// The index and data files of an archive holding the entries, in this order. The data file
// puts a few junk bytes before and between the entries. std::invalid_argument for more than
// 65535 entries, a name longer than 24 bytes, or a data file beyond 4 GiB.
TArchiveBytes MakeArchive(const std::vector<TArchiveEntry>& entries);

// Writes MakeArchive's two files.
void WriteArchive(const std::string& indexPath, const std::string& dataPath,
                  const std::vector<TArchiveEntry>& entries);

}  // namespace popuran::demo
