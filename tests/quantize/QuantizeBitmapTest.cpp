/*
 * Tests QuantizeBitmap, which turns a bitmap into an 8-bit one of the same size whose colour table
 * comes from an octree reduced to at most maxColors entries. The tests check the order of its
 * argument checks and exact palette entries for one-colour and near-lime pictures. They then
 * compare each result with ReferenceQuantize, which drives TOctree directly: one AddColor and one
 * GetColorIndex per pixel. One test makes each allocation fail in turn and expects every bad_alloc
 * to reach the caller with the source unchanged, and the first complete run to equal an
 * undisturbed one.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <tuple>
#include <vector>

#include "FailingAllocation.h"
#include "OctreeTestSupport.h"
#include "platform/Error.h"
#include "quantize/QuantizeBitmap.h"

namespace popuran {
namespace {

using test::MakeFigure;
using test::MakeNoise;
using test::MakePicture;
using test::Rgb;

// Returns the text of the TAssertionFailure that QuantizeBitmap throws, or "no failure" when it
// returns. Any other exception passes through. This lets the case table compare failures by plain
// string equality.
std::string Catch(const TBitmap& source, std::int32_t maxColors) {
  try {
    QuantizeBitmap(source, maxColors);
  } catch (const TAssertionFailure& e) {
    return e.Text();
  }
  return "no failure";
}

TEST(QuantizeBitmap, ChecksTheLimitFirstThenTheFormat) {
  const TBitmap picture24 = MakePicture(4, 3, kLime);
  TBitmap picture8;
  picture8.SetPixelFormat(TPixelFormat::pf8bit);
  picture8.SetSize(4, 3);
  const TBitmap pictureDevice;

  // The two reference messages must share the assertion prefix and differ from each other, so a
  // case caught by the wrong check cannot pass.
  const std::string limitFailure = Catch(picture24, 1);
  const std::string formatFailure = Catch(picture8, 256);
  const std::string prefix = "Assertion failure (QuantizeBitmap.cpp, line ";
  // rfind with position 0 only matches at the start, so 0 means the text begins with the prefix.
  ASSERT_EQ(limitFailure.rfind(prefix, 0), 0u) << limitFailure;
  ASSERT_EQ(formatFailure.rfind(prefix, 0), 0u) << formatFailure;
  ASSERT_NE(limitFailure, formatFailure);

  struct TCase {
    const TBitmap* source;
    std::int32_t maxColors;
    const std::string* failure;
  };
  // Limits of 1, 0, 257, INT_MIN and INT_MAX all fail the limit check. The loop below shows 2 and
  // 256 are accepted.
  const TCase cases[] = {
      {&picture24, 257, &limitFailure},     {&picture24, 0, &limitFailure},
      {&picture24, INT_MIN, &limitFailure}, {&picture24, INT_MAX, &limitFailure},
      {&picture8, 1, &limitFailure},  // the limit is checked before the format
      {&picture8, 2, &formatFailure},       {&pictureDevice, 256, &formatFailure},
  };
  for (const TCase& c : cases) EXPECT_EQ(Catch(*c.source, c.maxColors), *c.failure) << c.maxColors;

  for (const std::int32_t maxColors : {2, 256}) {
    EXPECT_NE(QuantizeBitmap(picture24, maxColors), nullptr) << maxColors;
  }
}

TEST(QuantizeBitmap, OneColourGivesOneEntryAndAllZeroIndices) {
  const TBitmap source = MakePicture(7, 5, Rgb(10, 200, 30));
  const auto result = QuantizeBitmap(source, 256);
  ASSERT_EQ(result->PixelFormat(), TPixelFormat::pf8bit);
  ASSERT_EQ(result->Width(), 7);
  ASSERT_EQ(result->Height(), 5);
  // TRGBQuad holds blue, green, red, reserved, so Rgb(10, 200, 30) appears reversed as {30, 200,
  // 10, 0}.
  EXPECT_EQ(result->ColorTable()[0], (TRGBQuad{30, 200, 10, 0}));
  for (std::size_t i = 1; i < 256; ++i) EXPECT_EQ(result->ColorTable()[i], (TRGBQuad{}));
  for (std::int32_t y = 0; y < 5; ++y) {
    for (std::int32_t x = 0; x < 7; ++x) EXPECT_EQ(result->ScanLine(y)[x], 0);
  }
}

TEST(QuantizeBitmap, LimeStaysLimeOnlyWhenItsLeafIsPure) {
  TBitmap source = MakePicture(11, 2, kLime);
  EXPECT_EQ(QuantizeBitmap(source, 256)->ColorTable()[0], (TRGBQuad{0, 255, 0, 0}));
  // The 254 pixel shares lime's leaf. The leaf's colour is 5609 / 22 = 254.95 per green channel,
  // and the table holds 254, so the average is truncated.
  source.SetPixel(10, 1, Rgb(0, 254, 0));
  EXPECT_EQ(QuantizeBitmap(source, 256)->ColorTable()[0], (TRGBQuad{0, 254, 0, 0}));
}

// The reduction in its plainest form: one add and one lookup per pixel.
struct TReference {
  TPalette palette;
  std::vector<std::uint8_t> indices;
};

// Adds every pixel, reduces once, then maps pixels y-outer, x-inner. That is the same order the
// checking loop walks with k.
TReference ReferenceQuantize(const TBitmap& source, std::int32_t maxColors) {
  TOctree tree;
  for (std::int32_t y = 0; y < source.Height(); ++y) {
    for (std::int32_t x = 0; x < source.Width(); ++x) tree.AddColor(source.Pixel(x, y));
  }
  tree.Reduce(maxColors);
  TReference reference;
  reference.palette = tree.GetPalette();
  for (std::int32_t y = 0; y < source.Height(); ++y) {
    for (std::int32_t x = 0; x < source.Width(); ++x) {
      reference.indices.push_back(
          static_cast<std::uint8_t>(tree.GetColorIndex(source.Pixel(x, y))));
    }
  }
  return reference;
}

TEST(QuantizeBitmap, MapsEveryPixelToItsLeafInTheTreesPalette) {
  struct TCase {
    const char* name;
    TBitmap source;
  };
  const TCase pictures[] = {
      {"figure 200", MakeFigure(200)},          {"noise past the node cap", MakeNoise(400, 300)},
      {"one row", MakeNoise(1000, 1)},          {"one column", MakeNoise(1, 700)},
      {"no columns", MakePicture(0, 5, kLime)}, {"no rows", MakePicture(5, 0, kLime)},
  };
  for (const TCase& picture : pictures) {
    for (const std::int32_t maxColors : {256, 37, 2}) {
      SCOPED_TRACE(std::string(picture.name) + ", " + std::to_string(maxColors) + " colours");
      const TBitmap& source = picture.source;
      // A copy taken before the call, compared afterwards to show the source is left unchanged.
      const TBitmap before = source;
      const TReference reference = ReferenceQuantize(source, maxColors);
      const auto result = QuantizeBitmap(source, maxColors);

      EXPECT_TRUE(source == before) << "the source was changed";
      ASSERT_EQ(result->PixelFormat(), TPixelFormat::pf8bit);
      ASSERT_EQ(result->Width(), source.Width());
      ASSERT_EQ(result->Height(), source.Height());
      ASSERT_EQ(result->RowBytes(), static_cast<std::size_t>(source.Width()));

      const std::size_t n = reference.palette.size();
      const bool hasPixels = source.Width() > 0 && source.Height() > 0;
      // An empty picture yields an empty palette, and any picture with pixels yields at least one
      // entry.
      EXPECT_EQ(n >= 1, hasPixels);
      EXPECT_LE(n, static_cast<std::size_t>(maxColors));
      for (std::size_t i = 0; i < 256; ++i) {
        const TPaletteEntry& p = i < n ? reference.palette[i] : TPaletteEntry{};
        // Past the palette the table is as a new bitmap has it: white, then zeros.
        const TRGBQuad expected = i < n    ? TRGBQuad{p.peBlue, p.peGreen, p.peRed, 0}
                                  : i == 0 ? TRGBQuad{255, 255, 255, 0}
                                           : TRGBQuad{};
        ASSERT_EQ(result->ColorTable()[i], expected) << "entry " << i;
      }

      // Keeps the first index seen for each source colour, so two pixels of one colour mapped to
      // different indices fail.
      std::map<std::tuple<int, int, int>, std::uint8_t> indexOf;
      std::size_t k = 0;
      for (std::int32_t y = 0; y < source.Height(); ++y) {
        for (std::int32_t x = 0; x < source.Width(); ++x, ++k) {
          const std::uint8_t index = result->ScanLine(y)[x];
          ASSERT_EQ(index, reference.indices[k]) << "pixel " << x << "," << y;
          ASSERT_LT(index, n);
          const TRGBTriple c = source.Pixel(x, y);
          const auto [it, fresh] = indexOf.try_emplace({c.rgbtRed, c.rgbtGreen, c.rgbtBlue}, index);
          ASSERT_EQ(it->second, index) << "same colour, other index at " << x << "," << y;
        }
      }
    }
  }
}

// Every allocation in turn fails once: each time the failure reaches the caller, the source is
// untouched, and nothing is left behind (the sanitizer build checks for leaks).
TEST(QuantizeBitmap, RunningOutOfMemoryAnywhereReleasesEverything) {
  const TBitmap source = MakeFigure(40);
  const auto expected = QuantizeBitmap(source, 256);
  // succeeding counts the allocations allowed before one fails. The loop stops at the first count
  // that lets the whole run finish, with 100000 as a bound against running forever.
  for (long succeeding = 0;; ++succeeding) {
    ASSERT_LT(succeeding, 100000);
    std::unique_ptr<TBitmap> result;
    bool failed = false;
    {
      test::TFailingAllocation failing(succeeding);
      try {
        result = QuantizeBitmap(source, 256);
      } catch (const std::bad_alloc&) {
        failed = true;
      }
      // The bad_alloc must arrive exactly when the failing allocator fired, neither from elsewhere
      // nor swallowed.
      ASSERT_EQ(failed, failing.Failed());
    }
    if (!failed) {
      EXPECT_TRUE(*result == *expected);
      break;
    }
  }
  // Compares with a freshly made figure, so a change left in the source by any failed attempt
  // shows.
  EXPECT_TRUE(source == MakeFigure(40));
}

TEST(QuantizeBitmap, FigureBackgroundStaysPureLime) {
  const TBitmap source = MakeFigure(200);
  const auto result = QuantizeBitmap(source, 256);
  // Checks that the result keeps the figure's 200 by 200 size before the corner pixel is read.
  ASSERT_EQ(result->Width(), 200);
  ASSERT_EQ(result->Height(), 200);
  // The corner is background: a leaf of nothing but lime.
  EXPECT_EQ(result->ColorTable()[result->ScanLine(0)[0]], (TRGBQuad{0, 255, 0, 0}));
}

}  // namespace
}  // namespace popuran
