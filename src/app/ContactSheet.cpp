#include "app/ContactSheet.h"

#include <algorithm>
#include <cstring>

#include "charfile/NadFile.h"
#include "charfile/NadInspect.h"
#include "charfile/SetFiles.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/Stream.h"

namespace popuran {

namespace {

constexpr std::int64_t kGap = 8;
constexpr std::uint8_t kBackground = 128;  // mid grey: neither white nor lime nor black

// A failure that names its own text; it ends the command like the system's errors.
class TSheetError : public TError {
 public:
  using TError::TError;
};

// The picture inside a character file; the extraction checks its layout against the file.
TBitmap LoadNadPicture(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
  if (!HasNadMagic(bytes)) {
    throw TSheetError("not a character file");
  }
  return ExtractNadPicture(bytes);
}

TBitmap LoadPicture(const std::string& path) {
  TBitmap picture;
  picture.LoadFromFile(path);
  return picture;
}

}  // namespace

std::vector<TBitmap> LoadCharacterSet(const std::string& folder) {
  std::vector<TBitmap> pictures;
  for (const TSetFile& file : kSetFiles) {
    const std::string path = JoinPath(folder, file.Name);
    try {
      pictures.push_back(file.CharacterFile ? LoadNadPicture(path) : LoadPicture(path));
    } catch (const TOpenError&) {
      throw;  // its text names the file already
    } catch (const std::exception& error) {
      throw TSheetError(path + ": " + error.what());
    }
    pictures.back().SetPixelFormat(TPixelFormat::pf24bit);
  }
  return pictures;
}

TSheet ComposeSheet(const std::vector<TBitmap>& pictures) {
  // Each side is at most 65535, so these sums are far inside 32 bits.
  std::int64_t width = kGap;
  std::int64_t tallest = 0;
  for (const TBitmap& picture : pictures) {
    width += picture.Width() + kGap;
    tallest = std::max<std::int64_t>(tallest, picture.Height());
  }
  TSheet sheet;
  sheet.Width = static_cast<std::uint32_t>(width);
  sheet.Height = static_cast<std::uint32_t>(tallest + 2 * kGap);
  const std::size_t stride = std::size_t{sheet.Width} * 3;
  sheet.Rgb.assign(stride * sheet.Height, kBackground);
  std::size_t left = kGap;
  for (const TBitmap& picture : pictures) {
    for (std::int32_t y = 0; y < picture.Height(); ++y) {
      const std::uint8_t* in = picture.ScanLine(y);
      std::uint8_t* out =
          sheet.Rgb.data() + (kGap + static_cast<std::size_t>(y)) * stride + 3 * left;
      for (std::int32_t x = 0; x < picture.Width(); ++x, in += 3, out += 3) {
        out[0] = in[2];  // the pictures hold blue, green, red
        out[1] = in[1];
        out[2] = in[0];
      }
    }
    left += static_cast<std::size_t>(picture.Width()) + kGap;
  }
  return sheet;
}

}  // namespace popuran
