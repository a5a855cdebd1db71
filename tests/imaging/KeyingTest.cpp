// The user's pictures made into pictures of a character set: what becomes the companion's lime,
// what keeps its colour, how the square is framed, and that a picture too large to keep whole
// (read a second time) gives what a small one does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "imaging/Keying.h"
#include "support/BmpFiles.h"
#include "support/TempDir.h"

namespace popuran {

// Found by GoogleTest next to TRGBTriple, so that a mismatch shows the channels.
inline void PrintTo(const TRGBTriple& c, std::ostream* out) {
  *out << "(r " << int{c.rgbtRed} << ", g " << int{c.rgbtGreen} << ", b " << int{c.rgbtBlue} << ")";
}

namespace {

using test::TTempDir;

constexpr TRgba kClear{0, 0, 0, 0};
constexpr TRgba kRed{200, 30, 40, 255};
constexpr TRgba kWhite{255, 255, 255, 255};
constexpr TRgba kOpaqueLime{0, 255, 0, 255};
constexpr TRGBTriple kFigureLime{0, 254, 0};

// A picture drawn by a function of the pixel's place.
struct TPicture {
  std::int32_t Width;
  std::int32_t Height;
  std::function<TRgba(std::int32_t x, std::int32_t y)> Pixel;
};

std::string Write(const TTempDir& dir, const TPicture& picture, const char* name = "p.bmp") {
  std::vector<TRgba> pixels;
  pixels.reserve(static_cast<std::size_t>(picture.Width) * picture.Height);
  for (std::int32_t y = 0; y < picture.Height; ++y) {
    for (std::int32_t x = 0; x < picture.Width; ++x) pixels.push_back(picture.Pixel(x, y));
  }
  const std::string path = dir / name;
  test::WriteBytes(path, test::RgbaBmp(picture.Width, picture.Height, pixels));
  return path;
}

TRGBTriple At(const TBitmap& bitmap, std::int32_t x, std::int32_t y) {
  return reinterpret_cast<const TRGBTriple*>(bitmap.ScanLine(y))[x];
}

std::int32_t CountLime(const TBitmap& bitmap) {
  std::int32_t count = 0;
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    for (std::int32_t x = 0; x < bitmap.Width(); ++x) count += At(bitmap, x, y) == kLime ? 1 : 0;
  }
  return count;
}

// A 32 × 32 picture scaled 4 : 1 to 8 × 8 with the plain centre square, so that each
// destination pixel is one 4 × 4 block: each row of blocks tries one kind of transparency.
TEST(KeyPicture, OnlyWhollyTransparentAreasBecomeLime) {
  struct TCase {
    const char* name;
    std::function<TRgba(std::int32_t x, std::int32_t y)> block;  // x, y inside the block
    TRGBTriple expected;
  };
  const TCase cases[] = {
      {"fully transparent", [](auto, auto) { return kClear; }, kLime},
      {"fully transparent whatever its colour",
       [](auto, auto) {
         return TRgba{9, 200, 9, 0};
       },
       kLime},
      {"opaque keeps its colour", [](auto, auto) { return kRed; }, {40, 30, 200}},
      {"half transparent is dark, not lime",
       [](auto, auto) {
         return TRgba{200, 30, 40, 128};
       },
       {20, 15, 100}},
      {"one opaque pixel in fifteen transparent ones is dark, not lime",
       [](std::int32_t x, std::int32_t y) { return x == 0 && y == 0 ? kWhite : kClear; },
       {16, 16, 16}},
      {"the figure's own lime stays visible", [](auto, auto) { return kOpaqueLime; }, kFigureLime},
  };
  const std::int32_t count = static_cast<std::int32_t>(std::size(cases));
  // Block row i is case i; the rows below the cases are transparent.
  const TPicture picture{32, 32, [&](std::int32_t x, std::int32_t y) {
                           const std::int32_t row = y / 4;
                           return row < count ? cases[row].block(x % 4, y % 4) : kClear;
                         }};
  TTempDir dir;
  const TBitmap keyed = KeyPicture(Write(dir, picture), 8, TKeying{0, TFraming::CentreSquare});
  ASSERT_EQ(keyed.Width(), 8);
  for (std::int32_t i = 0; i < count; ++i) {
    for (std::int32_t x = 0; x < 8; ++x)
      EXPECT_EQ(At(keyed, x, i), cases[i].expected) << cases[i].name;
  }
  EXPECT_EQ(At(keyed, 3, 7), kLime);
}

// Without transparency, the background is the top-left pixel's colour, within the tolerance,
// where it reaches the border: a hole of that colour inside the figure is not background.
TEST(KeyPicture, TheBackgroundIsTheTopLeftColourConnectedToTheBorder) {
  // A 40 × 40 picture: a background of white with a faint speckle, a red ring from 8 to 32 with
  // a white hole from 16 to 24.
  const TPicture picture{
      40, 40, [](std::int32_t x, std::int32_t y) {
        const bool ring = x >= 8 && x < 32 && y >= 8 && y < 32;
        const bool hole = x >= 16 && x < 24 && y >= 16 && y < 24;
        if (ring && !hole) return kRed;
        const auto speckle = static_cast<std::uint8_t>((x * 7 + y * 3) % 4);
        return hole ? kWhite : TRgba{255, static_cast<std::uint8_t>(255 - speckle), 255, 255};
      }};
  TTempDir dir;
  const std::string path = Write(dir, picture);
  struct TCase {
    std::int32_t tolerance;
    bool cornerLime;
  };
  for (const TCase c : {TCase{0, false}, TCase{3, true}, TCase{30, true}}) {
    const TBitmap keyed = KeyPicture(path, 10, TKeying{c.tolerance, TFraming::CentreSquare});
    EXPECT_EQ(At(keyed, 0, 0) == kLime, c.cornerLime) << "tolerance " << c.tolerance;
    // The hole is not reached from the border, whatever the tolerance; the ring is figure.
    EXPECT_EQ(At(keyed, 5, 5), (TRGBTriple{255, 255, 255})) << "tolerance " << c.tolerance;
    EXPECT_EQ(At(keyed, 3, 3), (TRGBTriple{40, 30, 200})) << "tolerance " << c.tolerance;
  }
  // With tolerance 0 only the pixels of exactly the top-left colour are background: some of the
  // speckle around the ring is, so the square is lime in places and not in others.
  const TBitmap exact = KeyPicture(path, 40, TKeying{0, TFraming::CentreSquare});
  EXPECT_GT(CountLime(exact), 0);
  EXPECT_LT(CountLime(exact), 40 * 40 - 24 * 24);
}

// A small figure on a large canvas fills the square; the plain centre square keeps the canvas.
TEST(KeyPicture, TheFigureIsFramedWithAMarginWhereverItIsOnTheCanvas) {
  struct TCase {
    const char* name;
    std::int32_t width, height, left, top;  // the canvas and the figure's 30 × 30 place on it
  };
  const TCase cases[] = {
      {"bottom-left corner", 400, 300, 0, 270},
      {"middle", 301, 301, 135, 135},
      {"top-right corner, tall canvas", 200, 900, 170, 0},
  };
  for (const TCase& c : cases) {
    const TPicture picture{c.width, c.height, [&](std::int32_t x, std::int32_t y) {
                             const bool in =
                                 x >= c.left && x < c.left + 30 && y >= c.top && y < c.top + 30;
                             return in ? kRed : kClear;
                           }};
    TTempDir dir;
    const std::string path = Write(dir, picture);
    // 30 pixels and a margin of 1 on each side: 32 source pixels, 4 to each of 8.
    const TBitmap framed = KeyPicture(path, 8, TKeying{});
    for (std::int32_t y = 0; y < 8; ++y) {
      for (std::int32_t x = 0; x < 8; ++x) {
        const bool edge = x == 0 || y == 0 || x == 7 || y == 7;
        if (!edge) {
          EXPECT_EQ(At(framed, x, y), (TRGBTriple{40, 30, 200})) << c.name;
        }
        EXPECT_NE(At(framed, x, y), kLime) << c.name << " " << x << "," << y;
      }
    }
    const TBitmap centred = KeyPicture(path, 8, TKeying{0, TFraming::CentreSquare});
    const std::int32_t side = std::min(c.width, c.height);
    const bool figureInMiddle = c.left >= (c.width - side) / 2 && c.top >= (c.height - side) / 2 &&
                                c.left + 30 <= (c.width + side) / 2 &&
                                c.top + 30 <= (c.height + side) / 2;
    EXPECT_EQ(CountLime(centred) == 64, !figureInMiddle) << c.name;
  }
}

// A picture that is all background has no figure: the square is all lime.
TEST(KeyPicture, APictureWithoutFigureIsAllLime) {
  TTempDir dir;
  for (const TRgba colour : {kClear, kWhite}) {
    const TPicture picture{50, 20, [&](auto, auto) { return colour; }};
    EXPECT_EQ(CountLime(KeyPicture(Write(dir, picture), 16, TKeying{})), 16 * 16);
  }
}

// Past a few million pixels the picture is not kept between its two readings but read again:
// the result is what the same figure gives on a small canvas.
TEST(KeyPicture, ALargePictureReadTwiceGivesWhatASmallOneGives) {
  const auto figure = [](std::int32_t left, std::int32_t top) {
    return [left, top](std::int32_t x, std::int32_t y) {
      const std::int32_t fx = x - left;
      const std::int32_t fy = y - top;
      if (fx < 0 || fy < 0 || fx >= 64 || fy >= 64) return kWhite;
      return TRgba{static_cast<std::uint8_t>(fx * 4), static_cast<std::uint8_t>(fy * 4), 90, 255};
    };
  };
  TTempDir dir;
  const TBitmap large = KeyPicture(Write(dir, {2100, 2000, figure(1500, 77)}, "large.bmp"), 16, {});
  const TBitmap small = KeyPicture(Write(dir, {100, 80, figure(3, 9)}, "small.bmp"), 16, {});
  EXPECT_EQ(large.SaveToBytes(), small.SaveToBytes());
}

// The picture as it is: its centre square, transparency over black, nothing made lime.
// A window reads a picture once and keys it again at every change of a setting: each keying of
// the one analysis is what keying the file with that setting gives, whatever came before it.
TEST(KeyAnalysedPicture, OneReadingKeysAsTheFileDoesForEverySetting) {
  // A pale blue ground with a darker ring in it, and a figure inside: the tolerance decides
  // whether the ring is background, the framing how much of the ground is kept.
  const TPicture opaque{120, 90, [](std::int32_t x, std::int32_t y) {
                          const std::int32_t d = std::max(std::abs(x - 60), std::abs(y - 45));
                          if (d < 12) return kRed;
                          if (d >= 30 && d < 34) return TRgba{150, 150, 215, 255};
                          return TRgba{170, 170, 230, 255};
                        }};
  const TPicture transparent{60, 50, [](std::int32_t x, std::int32_t y) {
                               return x > 20 && x < 40 && y > 10 && y < 30 ? kRed : kClear;
                             }};
  const TPicture alphaButOpaque{40, 40, [](std::int32_t x, std::int32_t) {
                                  return x < 20 ? kWhite : TRgba{90, 20, 10, 128};
                                }};
  const TKeying keyings[] = {{0, TFraming::Figure},
                             {25, TFraming::Figure},
                             {25, TFraming::CentreSquare},
                             {0, TFraming::CentreSquare},
                             {255, TFraming::Figure}};
  TTempDir dir;
  for (const TPicture& picture : {opaque, transparent, alphaButOpaque}) {
    const std::string path = Write(dir, picture);
    const TAnalysedPicture analysed = AnalysePicture(path);
    for (const TKeying& keying : keyings) {
      SCOPED_TRACE(std::to_string(picture.Width) + " tolerance " +
                   std::to_string(keying.Tolerance));
      EXPECT_EQ(KeyAnalysedPicture(analysed, 40, keying).SaveToBytes(),
                KeyPicture(path, 40, keying).SaveToBytes());
    }
  }
  // The settings do change the result, so the comparison above says something.
  const TAnalysedPicture analysed = AnalysePicture(Write(dir, opaque));
  EXPECT_NE(KeyAnalysedPicture(analysed, 40, keyings[0]).SaveToBytes(),
            KeyAnalysedPicture(analysed, 40, keyings[1]).SaveToBytes());
  EXPECT_NE(KeyAnalysedPicture(analysed, 40, keyings[1]).SaveToBytes(),
            KeyAnalysedPicture(analysed, 40, keyings[2]).SaveToBytes());
}

TEST(ScalePicture, BlendsAgainstBlackAndChangesNoBackground) {
  const TPicture picture{12, 8, [](std::int32_t x, std::int32_t) {
                           // The centre square is x = 2 to 9.
                           if (x < 2 || x >= 10) return kWhite;
                           if (x < 4) return kClear;
                           if (x < 6) return TRgba{200, 30, 40, 128};
                           return kOpaqueLime;
                         }};
  TTempDir dir;
  const TBitmap scaled = ScalePicture(Write(dir, picture), 4);
  EXPECT_EQ(At(scaled, 0, 0), (TRGBTriple{0, 0, 0}));
  EXPECT_EQ(At(scaled, 1, 2), (TRGBTriple{20, 15, 100}));
  EXPECT_EQ(At(scaled, 3, 3), kLime);
}

}  // namespace
}  // namespace popuran
