// A picture file scaled to a bitmap's size, as a thumbnail: the area scaler applied to a bitmap
// file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Bitmap.h"

namespace popuran {

inline constexpr std::uint32_t IEIFLAG_NOBORDER = 0x100;
inline constexpr std::uint32_t IEIFLAG_QUALITY = 0x200;

// Replaces the bitmap's picture by the 8-bit or 24-bit bitmap file at fileName, scaled to the
// bitmap's own width and height, with 24 bits per pixel; the bitmap keeps its brush. False when
// either picture has no pixels. A file that cannot be read or is not such a bitmap raises the
// reader's error (TOpenError, TReadError, TInvalidBitmap), and memory that runs out raises
// std::bad_alloc; the bitmap is exactly as it was in every such case. The flags are taken for the
// caller's sake; this scaler needs none.
bool ExtractThumbnail(const std::string& fileName, TBitmap& bitmap, std::uint32_t flags);

}  // namespace popuran
