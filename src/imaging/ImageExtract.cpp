#include "imaging/ImageExtract.h"

#include "imaging/AreaScaler.h"

namespace popuran {

bool ExtractThumbnail(const std::string& fileName, TBitmap& bitmap, std::uint32_t /*flags*/) {
  // The flags ask for no border and for quality; this scaler draws no border and has one
  // quality, so they change nothing here.
  if (bitmap.Width() <= 0 || bitmap.Height() <= 0) return false;
  TBitmap picture;
  picture.LoadFromFile(fileName);
  picture.SetPixelFormat(TPixelFormat::pf24bit);
  if (picture.Width() <= 0 || picture.Height() <= 0) return false;
  TBitmap scaled = ScaleArea(picture, bitmap.Width(), bitmap.Height());
  scaled.SetBrushColor(bitmap.BrushColor());
  // Moving in cannot fail, so the bitmap is either untouched or holds the whole result.
  bitmap = std::move(scaled);
  return true;
}

}  // namespace popuran
