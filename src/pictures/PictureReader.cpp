/*
 * Holds the checks every format reader shares (size limits, row counting) and the entry point that
 * picks a reader by a file's first bytes: the PNG signature first, then JPEG's FF D8 FF, then
 * "BM".
 */
#include "pictures/PictureReader.h"

#include <array>
#include <cstring>

#include "platform/Stream.h"

namespace popuran {

namespace picture_detail {

void CheckPictureSize(const std::string& path, std::int64_t width, std::int64_t height) {
  // Both sides are checked positive and within kMaxPictureSide before multiplying, and the product
  // is taken in 64 bits, so it cannot wrap; a zero or negative side fails.
  const bool fits =
      width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= kMaxPicturePixels;
  if (fits) return;
  throw TPictureError(
      path, "the picture is " + std::to_string(width) + " × " + std::to_string(height) +
                " pixels; at most " + std::to_string(kMaxPictureSide) + " on a side and " +
                std::to_string(kMaxPicturePixels / 1'000'000) + " million pixels are accepted");
}

void CheckRowRequest(const std::string& path, const TPictureInfo& info, std::size_t rowWidth,
                     std::int32_t& rowsRead) {
  // A mismatch is the caller's mistake, not the file's, but it must not write past the row.
  POPURAN_ASSERT(rowWidth == static_cast<std::size_t>(info.Width));
  // rowsRead is raised only for a row that is allowed, so after Height rows every further call
  // throws.
  if (rowsRead >= info.Height) {
    throw TPictureError(path, "every row of the picture has been read already");
  }
  ++rowsRead;
}

}  // namespace picture_detail

std::unique_ptr<TPictureReader> OpenPicture(const std::string& path) {
  std::array<std::uint8_t, 8> head{};
  std::size_t got = 0;
  {
    // Closed at the block's end, before the chosen reader opens the file again; a short file gives
    // fewer than 8 bytes, which each test below checks with got.
    TFileStream stream(path);
    got = stream.Read(head.data(), head.size());
  }
  static constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 'P',  'N',  'G',
                                                             '\r', '\n', 0x1A, '\n'};
  if (got >= 8 && std::memcmp(head.data(), kPngSignature.data(), 8) == 0) {
    return picture_detail::OpenPng(path);
  }
  if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
    return picture_detail::OpenJpeg(path);
  }
  if (got >= 2 && head[0] == 'B' && head[1] == 'M') return picture_detail::OpenBitmap(path);
  throw TPictureError(path, std::string("not a picture popuran can read (") + kPictureKinds + ")");
}

}  // namespace popuran
