// A BM2 picture entry of the game archive: a 64-byte header that begins with a bitmap file's two
// headers and ends with ten bytes of the game's own, a palette of 256 red, green, blue, alpha
// entries, then one byte per pixel with the top row first. The decoder in Bm2.cpp and the demo's
// writer name the parts through this table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/BitmapLayout.h"
#include "platform/ByteField.h"

namespace popuran {

// The header. Its first part is laid out as the file header and info header of a bitmap file
// (platform/BitmapLayout.h) and carries over into the decoded file.
inline constexpr TByteField kBm2BitmapHeaders{"BitmapHeaders", 0, kBitmapHeadersSize};
inline constexpr TByteField kBm2GameBytes{"GameBytes", kBitmapHeadersSize, 10};
inline constexpr std::size_t kBm2HeaderSize = 64;
inline constexpr std::array kBm2HeaderFields{kBm2BitmapHeaders, kBm2GameBytes};
static_assert(FieldsTile(kBm2HeaderFields, kBm2HeaderSize));

// A palette entry; alpha 0 is transparent, kBm2OpaqueAlpha and above opaque.
inline constexpr TByteField kBm2Red{"Red", 0, 1};
inline constexpr TByteField kBm2Green{"Green", 1, 1};
inline constexpr TByteField kBm2Blue{"Blue", 2, 1};
inline constexpr TByteField kBm2Alpha{"Alpha", 3, 1};
inline constexpr std::size_t kBm2PaletteEntrySize = 4;
inline constexpr std::array kBm2PaletteEntryFields{kBm2Red, kBm2Green, kBm2Blue, kBm2Alpha};
static_assert(FieldsTile(kBm2PaletteEntryFields, kBm2PaletteEntrySize));
inline constexpr std::uint8_t kBm2OpaqueAlpha = 128;

// The game keeps each block of 32 palette entries with its second and third groups of eight
// exchanged: the colour that pixel index i shows stands at entry Bm2StoredIndex(i) of the
// stored palette. The exchange is its own inverse.
constexpr std::size_t Bm2StoredIndex(std::size_t index) {
  const std::size_t within = index % 32;
  if (within >= 8 && within < 16) return index + 8;
  if (within >= 16 && within < 24) return index - 8;
  return index;
}

inline constexpr std::size_t kBm2PaletteEntries = 256;
inline constexpr std::size_t kBm2PaletteOffset = kBm2HeaderSize;
inline constexpr std::size_t kBm2PaletteSize = kBm2PaletteEntries * kBm2PaletteEntrySize;
inline constexpr std::size_t kBm2PixelOffset = kBm2PaletteOffset + kBm2PaletteSize;
static_assert(kBm2PixelOffset == 1088);

// The decoded file: the two bitmap headers, the full colour table, then the rows.
inline constexpr std::size_t kIntermediateHeaderSize = kBitmapHeadersSize + kColorTableSize;
static_assert(kBm2PaletteEntries == kColorTableEntries &&
              kBm2PaletteEntrySize == kColorTableEntrySize);

}  // namespace popuran
