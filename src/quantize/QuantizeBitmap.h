// Colour reduction of a true-colour picture to a palette picture, made with the octree.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/Bitmap.h"

namespace popuran {

// A new 8-bit bitmap of the source's size whose palette the octree makes from the source's
// colours (at most maxColors, 2 to 256) and whose pixels index it. The source must be 24-bit.
std::unique_ptr<TBitmap> QuantizeBitmap(const TBitmap& source, std::int32_t maxColors);

}  // namespace popuran
