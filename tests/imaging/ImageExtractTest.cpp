// A bitmap file scaled to a thumbnail's size: either kind of bitmap file, and every way it can
// fail, with the thumbnail untouched then.
#include <gtest/gtest.h>

#include <array>

#include "imaging/AreaScaler.h"
#include "imaging/ImageExtract.h"
#include "imaging/ImagingSupport.h"
#include "platform/Error.h"
#include "support/TempDir.h"

namespace popuran {
namespace {

using test::MakePicture;
using test::NoiseColour;

// A picture with content, written as an 8-bit and as a 24-bit bitmap file.
struct TThumbnailFiles {
  test::TTempDir dir;
  TBitmap picture = MakePicture(11, 9, NoiseColour);
  std::string file24 = dir / "square24.bmp";
  std::string file8 = dir / "square8.bmp";
  TThumbnailFiles() {
    picture.SaveToFile(file24);
    std::array<TRGBQuad, 256> table{};
    for (int i = 0; i < 256; ++i) {
      table[i] = TRGBQuad{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                          static_cast<std::uint8_t>(i * 7), 0};
    }
    const TBitmap indexed = test::MakeIndexedPicture(
        11, 9, table,
        [](std::int32_t x, std::int32_t y) { return static_cast<std::uint8_t>(x * 23 + y); });
    indexed.SaveToFile(file8);
  }
};

// A thumbnail as the recipes make it: white, with a brush, plus a mark to show it is untouched.
TBitmap MarkedThumbnail(std::int32_t width, std::int32_t height) {
  TBitmap thumbnail;
  thumbnail.SetPixelFormat(TPixelFormat::pf24bit);
  thumbnail.SetSize(width, height);
  if (width > 0 && height > 0) thumbnail.SetPixel(0, 0, TRGBTriple{1, 2, 3});
  thumbnail.SetBrushColor(kLime);
  return thumbnail;
}

TEST(ExtractThumbnail, ScalesEither8Or24BitFilesToTheBitmapsSize) {
  TThumbnailFiles files;
  for (const std::string& file : {files.file24, files.file8}) {
    TBitmap loaded;
    loaded.LoadFromFile(file);
    loaded.SetPixelFormat(TPixelFormat::pf24bit);
    TBitmap thumbnail = MarkedThumbnail(4, 6);
    ASSERT_TRUE(ExtractThumbnail(file, thumbnail, IEIFLAG_NOBORDER | IEIFLAG_QUALITY)) << file;
    EXPECT_EQ(thumbnail.PixelFormat(), TPixelFormat::pf24bit);
    TBitmap expected = ScaleArea(loaded, 4, 6);
    expected.SetBrushColor(kLime);
    EXPECT_TRUE(thumbnail == expected) << file;
  }
}

TEST(ExtractThumbnail, FailsWithoutTouchingTheBitmap) {
  TThumbnailFiles files;
  const std::string text = files.dir / "notes.bmp";
  test::WriteBytes(text, {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n', 0, 0, 0, 0});
  // The 8-bit file cut inside its colour table, and inside its rows.
  std::vector<std::uint8_t> bytes = test::ReadBytes(files.file8);
  const std::string shortTable = files.dir / "short-table.bmp";
  test::WriteBytes(shortTable, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 600));
  const std::string shortRows = files.dir / "short-rows.bmp";
  test::WriteBytes(shortRows, std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 5));
  const std::string empty = files.dir / "empty.bmp";
  TBitmap().SaveToFile(empty);

  // A file that cannot be scaled raises the reader's own error, so the run can report it; an
  // empty picture or thumbnail is a plain false.
  enum TEnd { kFalse, kOpen, kRead, kInvalid };
  struct TCase {
    std::string file;
    std::int32_t width, height;
    TEnd end;
  };
  for (const TCase& c : {TCase{files.dir / "missing.bmp", 5, 5, kOpen}, TCase{text, 5, 5, kInvalid},
                         TCase{shortTable, 5, 5, kRead}, TCase{shortRows, 5, 5, kRead},
                         TCase{files.dir.Path().string(), 5, 5, kOpen},  // a folder
                         TCase{empty, 5, 5, kFalse},                     // a 0 × 0 picture
                         TCase{files.file24, 0, 5, kFalse}, TCase{files.file24, 5, 0, kFalse}}) {
    TBitmap thumbnail = MarkedThumbnail(c.width, c.height);
    const TBitmap before = thumbnail;
    TEnd end = kFalse;
    try {
      EXPECT_FALSE(ExtractThumbnail(c.file, thumbnail, 768)) << c.file;
    } catch (const TOpenError&) {
      end = kOpen;
    } catch (const TReadError&) {
      end = kRead;
    } catch (const TInvalidBitmap&) {
      end = kInvalid;
    }
    EXPECT_EQ(end, c.end) << c.file;
    EXPECT_TRUE(thumbnail == before) << c.file;
  }
}

}  // namespace
}  // namespace popuran
