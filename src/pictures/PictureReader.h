// The user's own pictures (PNG, JPEG or BMP), read one row at a time as 8-bit RGBA, top row
// first, so that memory does not grow with the picture's size where the format allows it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/Bitmap.h"
#include "platform/Error.h"

namespace popuran {

struct TRgba {
  std::uint8_t R;
  std::uint8_t G;
  std::uint8_t B;
  std::uint8_t A;
  bool operator==(const TRgba&) const = default;
};
// Rows are handed to libpng and libjpeg as plain RGBA bytes.
static_assert(sizeof(TRgba) == 4);

enum class TPictureFormat { Png, Jpeg, Bitmap };

struct TPictureInfo {
  std::int32_t Width;
  std::int32_t Height;
  bool HasAlpha;
  TPictureFormat Format;
};

// The kinds of picture that can be read, as the user is told them: in short, and in full.
inline constexpr const char* kPictureKinds = "PNG, JPEG or BMP";
inline constexpr const char* kPictureKindsInFull =
    "PNG (any kind), JPEG (baseline or progressive), BMP (1, 4, 8, 16, 24 or 32 bits, RLE4, RLE8)";

// The largest picture accepted, checked before anything is allocated for it: a side that a
// bitmap can have.
inline constexpr std::int32_t kMaxPictureSide = kMaxBitmapSide;
inline constexpr std::uint64_t kMaxPicturePixels = 100'000'000;
// The most memory a picture that has to be held whole while it is decoded may take: an
// interlaced PNG (as RGBA) or a progressive JPEG (as coefficients, inside libjpeg). A few bytes
// of header could otherwise ask for hundreds of megabytes.
inline constexpr std::uint64_t kMaxWholePictureBytes = 256ULL * 1024 * 1024;

// A picture that cannot be read; the text names the file and what is accepted.
class TPictureError : public TError {
 public:
  TPictureError(const std::string& path, const std::string& problem)
      : TError(path + ": " + problem) {}
};

// One open picture.
class TPictureReader {
 public:
  virtual ~TPictureReader() = default;
  virtual const TPictureInfo& Info() const = 0;
  // Fills row with the next row, top to bottom; row holds exactly Info().Width pixels.
  // TPictureError when the file turns out damaged, or when every row has been read.
  virtual void ReadRow(std::span<TRgba> row) = 0;
};

// Opens a picture by its content (its first bytes), not its name. TOpenError when the file
// cannot be opened, TPictureError when it is not a picture that can be read.
std::unique_ptr<TPictureReader> OpenPicture(const std::string& path);

namespace picture_detail {

// TPictureError unless width × height is within the limits.
void CheckPictureSize(const std::string& path, std::int64_t width, std::int64_t height);
// TPictureError unless row is as wide as the picture and rows are left; counts the row.
void CheckRowRequest(const std::string& path, const TPictureInfo& info, std::size_t rowWidth,
                     std::int32_t& rowsRead);

// What a CMYK (or YCCK) JPEG is told, by every build's reader.
inline constexpr const char* kCmykJpegRefusal =
    "CMYK JPEG pictures are not accepted (greyscale or colour JPEG are)";

// The readers of each format; the file has been recognised by its first bytes.
std::unique_ptr<TPictureReader> OpenPng(const std::string& path);
std::unique_ptr<TPictureReader> OpenJpeg(const std::string& path);
std::unique_ptr<TPictureReader> OpenBitmap(const std::string& path);

}  // namespace picture_detail

}  // namespace popuran
