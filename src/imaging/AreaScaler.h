// Scaling a picture by exact area averaging in integer arithmetic, whole or row by row.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/Bitmap.h"

namespace popuran {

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

}  // namespace popuran
