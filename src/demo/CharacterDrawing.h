// The demo's character, drawn in code: four poses of one figure as BM2 palette pictures that
// put a decoder's palette handling to the test.
#pragma once

#include <cstdint>
#include <vector>

#include "demo/ArchiveWriter.h"
#include "platform/Bitmap.h"

namespace popuran::demo {

// The side of every drawn character picture.
inline constexpr std::int32_t kCharacterSize = 400;

// The palette indices of one drawn character picture (kCharacterSize squared, top row first)
// and its palette, as stored in the entry.
struct TCharacterPicture {
  TBm2Palette palette;
  std::vector<std::uint8_t> pixels;
};

// Pose 0 to 3: a figure with an anti-aliased dark outline on a fully transparent background.
// The figure's colours come out right only when a decoder moves palette entries 8–15 and 16–23
// of every block of 32 into each other's places, and the background turns black only when
// colours are weighted by their alpha. std::invalid_argument for other poses.
TCharacterPicture DrawCharacter(int pose);

// A rectangle of the character pictures, the same in every pose, that is enclosed by the figure
// and transparent: a decoded picture shows it black, and a fill from the picture's corner
// cannot reach it.
inline constexpr TRect kCharacterPocket{174, 274, 187, 288};

}  // namespace popuran::demo
