// The preview's PNG encoding with libpng's simplified interface.
#include <png.h>

#include <cstring>
#include <string>

#include "cli/PreviewPng.h"
#include "platform/Error.h"

namespace popuran::cli {

// Both libpng calls pack the rows with no padding, 3 bytes per pixel, so the stride is the width
// times 3.
std::vector<std::uint8_t> EncodeSheetPng(const TSheet& sheet) {
  png_image image;
  // libpng's simplified interface expects the structure zeroed, with only the version and the
  // picture's description filled in.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = sheet.Width;
  image.height = sheet.Height;
  image.format = PNG_FORMAT_RGB;
  const auto stride = static_cast<png_int_32>(sheet.Width * 3);
  png_alloc_size_t size = 0;
  // With no buffer, this call only measures and leaves the needed byte count in size.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, sheet.Rgb.data(), stride, nullptr)) {
    // The message is copied out before png_image_free releases libpng's state.
    const std::string message = image.message;
    png_image_free(&image);
    throw TError("PNG: " + message);
  }
  std::vector<std::uint8_t> bytes(size);
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, sheet.Rgb.data(), stride,
                                 nullptr)) {
    const std::string message = image.message;
    png_image_free(&image);
    throw TError("PNG: " + message);
  }
  // The second call leaves the number of bytes it wrote in size, and the vector is cut to it.
  bytes.resize(size);
  return bytes;
}

}  // namespace popuran::cli
