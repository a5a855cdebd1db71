// The companion program's character file: a constant 223-byte header, one embedded 200 × 200
// 8-bit picture with a 256-entry colour table, and a 12-byte tail of zeros.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/BitmapLayout.h"

namespace popuran {

inline constexpr std::size_t kNadHeaderSize = 223;
inline constexpr std::size_t kNadTailSize = 12;
inline constexpr std::size_t kNadFileSize = 41299;
inline constexpr std::int32_t kNadSide = 200;  // the picture's width and height
// Where the bitmap file image is saved; its file header then lies under the last bytes of the
// header, and the info header, the colour table and the rows follow the header.
inline constexpr std::size_t kNadPictureOffset = 209;
inline constexpr std::size_t kNadInfoHeaderOffset = kNadPictureOffset + kInfoHeaderOffset;
inline constexpr std::size_t kNadColorTableOffset = kNadInfoHeaderOffset + kInfoHeaderSize;
inline constexpr std::size_t kNadPixelOffset = kNadColorTableOffset + kColorTableSize;
inline constexpr std::size_t kNadTailOffset = kNadFileSize - kNadTailSize;
static_assert(kNadInfoHeaderOffset == kNadHeaderSize);

using TNadHeader = std::array<std::uint8_t, kNadHeaderSize>;
using TNadTail = std::array<std::uint8_t, kNadTailSize>;

// The character file's first four bytes.
inline constexpr std::string_view kNadMagic = "NANI";

// True when the bytes begin with the character file's magic.
inline bool HasNadMagic(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kNadMagic.size() &&
         std::equal(kNadMagic.begin(), kNadMagic.end(), bytes.begin(),
                    [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

// The 223-byte header constant: the magic, the value 11, the file length and five slots that
// each name the picture and one 3-byte block.
const TNadHeader& NadHeaderTemplate();

// Copies the header and tail constants into the run's two images.
void SetUpNadHeader(TNadHeader& header, TNadTail& tail);

// The whole character file for a 200 × 200 24-bit thumbnail, built in memory: the thumbnail
// reduced to at most 256 colours between the header and the tail. A thumbnail of another size
// raises TAssertionFailure, since the constant header could not describe it.
std::vector<std::uint8_t> BuildNadImage(const TBitmap& thumbnail, const TNadHeader& header,
                                        const TNadTail& tail);

}  // namespace popuran
