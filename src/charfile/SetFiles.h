// The four files of a character set as the companion program reads them from its folder B: three
// pictures of the character's poses and the character file.
#pragma once

#include <array>
#include <cstdint>

#include "charfile/NadFile.h"

namespace popuran {

// A pose's picture: a 24-bit bitmap file of this side.
inline constexpr std::int32_t kPoseSide = 160;

struct TSetFile {
  const char* Name;
  std::int32_t Side;   // of its picture
  bool CharacterFile;  // true: the character file (000.NAD); false: a bitmap file
};

// In the order of the set: the three poses, then the character file.
inline constexpr std::array<TSetFile, 4> kSetFiles = {{
    {"001.BMP", kPoseSide, false},
    {"002.BMP", kPoseSide, false},
    {"003.BMP", kPoseSide, false},
    {"000.NAD", kNadSide, true},
}};

}  // namespace popuran
