// Scaling a picture file to a bitmap's size: exact area averaging in integer arithmetic.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Bitmap.h"

namespace popuran {

inline constexpr std::uint32_t IEIFLAG_NOBORDER = 0x100;
inline constexpr std::uint32_t IEIFLAG_QUALITY = 0x200;

// Scales a 24-bit picture to width × height by exact area averaging: each destination pixel is
// the rounded mean of the source area it covers, weighted by overlap, in integer arithmetic so
// that every platform gets the same bytes. A uniform area keeps its exact colour. Both pictures
// must have sides of at least 1 (TAssertionFailure otherwise).
TBitmap ScaleArea(const TBitmap& source, std::int32_t width, std::int32_t height);

// The same scaler fed one source row at a time, top first, so that only a few rows of the
// source are held at once: the same bytes as ScaleArea on the whole picture.
class TAreaScaler {
 public:
  // Every side at least 1 (TAssertionFailure otherwise).
  TAreaScaler(std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t width,
              std::int32_t height);
  ~TAreaScaler();
  TAreaScaler(const TAreaScaler&) = delete;
  TAreaScaler& operator=(const TAreaScaler&) = delete;

  // The next source row: sourceWidth pixels of 3 bytes, blue, green, red.
  void PushRow(const std::uint8_t* row);
  // The same for a row that is black outside the pixels [first, last): only the destination
  // columns that meet them are worked out.
  void PushRow(const std::uint8_t* row, std::int32_t first, std::int32_t last);
  // The next source row, all black: the same as PushRow with a row of zeros, without the work.
  void PushBlackRow();
  // The scaled 24-bit picture, once every source row has been pushed.
  TBitmap TakeResult();

 private:
  struct TState;
  std::unique_ptr<TState> FState;
};

// Replaces the bitmap's picture by the 8-bit or 24-bit bitmap file at fileName, scaled to the
// bitmap's own width and height, with 24 bits per pixel; the bitmap keeps its brush. False when
// either picture has no pixels. A file that cannot be read or is not such a bitmap raises the
// reader's error (TOpenError, TReadError, TInvalidBitmap), and memory that runs out raises
// std::bad_alloc; the bitmap is exactly as it was in every such case. The flags are taken for the
// caller's sake; this scaler needs none.
bool ExtractThumbnail(const std::string& fileName, TBitmap& bitmap, std::uint32_t flags);

}  // namespace popuran
