// A character set's pictures side by side, as one picture: the three poses and the picture
// inside the character file, each at its own size, with a grey gap around each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Bitmap.h"

namespace popuran {

// A picture as RGB rows, 3 bytes a pixel, top row first.
struct TSheet {
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  std::vector<std::uint8_t> Rgb;
};

// The set's pictures as 24-bit pictures in the order they are shown, read from the folder. An
// error names the file it came from.
std::vector<TBitmap> LoadCharacterSet(const std::string& folder);

// The pictures in a row at their own sizes, top-aligned, with a gap around each.
TSheet ComposeSheet(const std::vector<TBitmap>& pictures);

}  // namespace popuran
