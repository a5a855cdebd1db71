// The preview's PNG encoding, apart from the command: libpng's encoder (PreviewPngLibpng.cpp)
// where the build has libpng, the system's own (PreviewPngWic.cpp) on Windows.
#pragma once

#include <cstdint>
#include <vector>

#include "app/ContactSheet.h"

namespace popuran::cli {

// The bytes of a PNG file of the sheet, 8 bits per sample, RGB. The encoder writes no time or
// other varying chunk, so equal sheets give equal files. TError when the encoder fails.
std::vector<std::uint8_t> EncodeSheetPng(const TSheet& sheet);

}  // namespace popuran::cli
