// The readers of the user's pictures (PNG, JPEG, BMP) on any bytes, and what is made of a picture
// they accept. Every failure must be the tool's own error; a picture that opens reads row by row
// to its end within its stated size, and keyed and scaled it gives a square of the asked size in
// which lime means background.
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <typeinfo>
#include <vector>

#include "FuzzSupport.h"
#include "pictures/PictureReader.h"
#include "imaging/Keying.h"
#include "platform/Error.h"
#include "platform/Stream.h"

using namespace popuran;

namespace {

const std::string& ScratchFile() {
  static const std::string path = fuzz::ScratchFolder("picture") + "/picture";
  return path;
}

// Keying reads the picture twice and holds a bit for each pixel; past this many pixels the
// target only reads the rows, so that a header's large size does not slow every run down.
constexpr std::uint64_t kKeyedPixels = 1 << 20;

template <typename TWork>
void Guarded(TWork work) {
  try {
    work();
  } catch (const TError&) {
    // The tool's own error: a refusal, as bad input should get.
  } catch (const std::exception& error) {
    fuzz::Finding(std::string("foreign exception ") + typeid(error).name() + ": " + error.what());
  }
}

void CheckSquare(const TBitmap& square, std::int32_t side) {
  if (square.Width() != side || square.Height() != side ||
      square.PixelFormat() != TPixelFormat::pf24bit) {
    fuzz::Finding("the square has the wrong size or format");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size == 0) return 0;
  // The last byte chooses the tolerance and the framing, the rest is the file.
  const std::uint8_t choice = bytes[size - 1];
  WriteWholeFile(ScratchFile(), std::span<const std::uint8_t>(bytes, size - 1));
  std::uint64_t pixels = 0;
  Guarded([&] {
    const std::unique_ptr<TPictureReader> reader = OpenPicture(ScratchFile());
    const TPictureInfo info = reader->Info();
    if (info.Width <= 0 || info.Height <= 0 || info.Width > kMaxPictureSide ||
        info.Height > kMaxPictureSide ||
        std::uint64_t(info.Width) * std::uint64_t(info.Height) > kMaxPicturePixels) {
      fuzz::Finding("opened a picture outside the limits");
    }
    pixels = std::uint64_t(info.Width) * std::uint64_t(info.Height);
    std::vector<TRgba> row(static_cast<std::size_t>(info.Width));
    for (std::int32_t y = 0; y < info.Height; ++y) reader->ReadRow(row);
    bool refused = false;
    try {
      reader->ReadRow(row);
    } catch (const TPictureError&) {
      refused = true;
    }
    if (!refused) fuzz::Finding("read a row past the picture's last");
  });
  if (pixels == 0 || pixels > kKeyedPixels) return 0;
  const TKeying keying{choice & 0x7F,
                       (choice & 0x80) != 0 ? TFraming::CentreSquare : TFraming::Figure};
  Guarded([&] { CheckSquare(KeyPicture(ScratchFile(), 16, keying), 16); });
  Guarded([&] { CheckSquare(ScalePicture(ScratchFile(), 7), 7); });
  return 0;
}
