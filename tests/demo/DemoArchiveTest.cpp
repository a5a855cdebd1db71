/*
 * Checks the demo archive builder: the index and data bytes it makes, the files it writes, the BM2
 * layout from MakeBm2, and the four character pictures. The index is read as an 8-byte header
 * starting with "PACK", with a 16-bit record count at offset 4. Then come 32-byte records, each a
 * 24-byte name, a 32-bit data offset and a 32-bit size. Character pictures are decoded by
 * DecodeColours, a local model of the decoder's palette reorder and alpha weighting, and their
 * transparent parts are found by BlackRegion's flood fills. The last parameterised test sends each
 * picture through DecodeBm2 and its image recipe instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/Bm2.h"
#include "demo/DemoArchive.h"
#include "imaging/ImageRecipe.h"
#include "platform/Bitmap.h"
#include "support/TempDir.h"

namespace popuran::demo {
namespace {

// Both readers are little-endian; the top byte is cast before the 24-bit shift, because as a
// promoted int it would shift into the sign bit.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

struct TRecord {
  std::string name;  // up to the first NUL
  std::uint32_t offset;
  std::uint32_t size;
};

// Walks an index with plain byte reads, checking every record against the data file's length.
std::vector<TRecord> WalkIndex(const TArchiveBytes& archive) {
  const auto& index = archive.index;
  // EXPECT rather than ASSERT, because the function returns a value; the loop below stops at the
  // end of the index instead.
  EXPECT_GE(index.size(), 8u);
  EXPECT_EQ(std::string(index.begin(), index.begin() + 4), "PACK");
  const std::uint16_t count = U16(index, 4);
  EXPECT_GE(index.size(), 8u + 32u * count);
  std::vector<TRecord> records;
  // The second condition stops a count larger than the index holds from reading past its end.
  for (std::size_t i = 0; i < count && 8 + 32 * (i + 1) <= index.size(); ++i) {
    const std::size_t at = 8 + 32 * i;
    // A name with no NUL in its 24 bytes runs to the end of the field, so a 24-character name
    // comes back whole.
    const auto nameEnd = std::find(index.begin() + at, index.begin() + at + 24, 0);
    TRecord record{std::string(index.begin() + at, nameEnd), U32(index, at + 24),
                   U32(index, at + 28)};
    // The sum is taken in 64 bits, so a large offset plus size cannot wrap around and pass.
    EXPECT_LE(std::uint64_t{record.offset} + record.size, archive.data.size()) << record.name;
    records.push_back(record);
  }
  return records;
}

TEST(DemoArchive, IsReproducibleSmallAndWrittenWithAStandInCompanion) {
  const TArchiveBytes first = MakeDemoArchive();
  const TArchiveBytes second = MakeDemoArchive();
  EXPECT_TRUE(first.index == second.index);
  EXPECT_TRUE(first.data == second.data);
  // Index and data together stay under 2,000,000 bytes.
  EXPECT_LT(first.index.size() + first.data.size(), 2'000'000u);

  test::TTempDir dir;
  const TDemoPaths paths = WriteDemoArchive(dir / "demo");
  EXPECT_EQ(paths.indexFile, dir / "demo/TH2Data.000");
  EXPECT_EQ(paths.dataFile, dir / "demo/TH2Data.001");
  EXPECT_EQ(paths.companionExe, dir / "demo/Kobitone/Kobitone.exe");
  EXPECT_TRUE(test::ReadBytes(paths.indexFile) == first.index);
  EXPECT_TRUE(test::ReadBytes(paths.dataFile) == first.data);
  const std::vector<std::uint8_t> script = test::ReadBytes(paths.companionExe);
  // The companion is a shell script, checked by its first 10 bytes.
  EXPECT_EQ(std::string(script.begin(), script.begin() + 10), "#!/bin/sh\n");
  const auto perms = std::filesystem::status(paths.companionExe).permissions();
  // The owner must be able to execute it.
  EXPECT_NE(perms & std::filesystem::perms::owner_exec, std::filesystem::perms::none);

  // A second run over the same folder gives the same files.
  WriteDemoArchive(dir / "demo");
  // Writing over an existing folder succeeds and leaves the data file the same.
  EXPECT_TRUE(test::ReadBytes(paths.dataFile) == first.data);
}

TEST(DemoArchive, ListsEachPictureOnceAmongFillersAndLookAlikes) {
  const TArchiveBytes archive = MakeDemoArchive();
  const std::vector<TRecord> records = WalkIndex(archive);
  // More than 2000 records, nearly all of them not the four pictures.
  ASSERT_GT(records.size(), 2000u);

  std::array<std::vector<std::size_t>, 4> positions;
  std::set<std::string> names;
  for (std::size_t i = 0; i < records.size(); ++i) {
    names.insert(records[i].name);
    for (int pose = 0; pose < 4; ++pose)
      if (records[i].name == PoseEntryName(pose)) positions[pose].push_back(i);
  }
  for (int pose = 0; pose < 4; ++pose) {
    // Each pose name appears exactly once; the ASSERT also makes positions[pose][0] valid below.
    ASSERT_EQ(positions[pose].size(), 1u) << PoseEntryName(pose);
    const TRecord& record = records[positions[pose][0]];
    const std::vector<std::uint8_t> expected = MakeCharacterBm2(pose);
    ASSERT_EQ(record.size, expected.size());
    // The record's bytes in the data file are exactly MakeCharacterBm2's output for that pose.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), archive.data.begin() + record.offset))
        << PoseEntryName(pose);
    EXPECT_GT(positions[pose][0], 100u) << "the pictures stand among other entries";
  }
  // C00210080 (pose 1) stands before C00210090 (pose 0); the others follow.
  EXPECT_LT(positions[1][0], positions[0][0]);
  EXPECT_LT(positions[0][0], positions[2][0]);
  EXPECT_LT(positions[2][0], positions[3][0]);
  // Names that only resemble the wanted ones, and no empty or duplicated names.
  for (const char* lookAlike :
       {"c00210090.bm2", "C00210091.BM2", "C00210090.BM2 ", "C00210110.BM2.BACKUP.OLD"})
    EXPECT_EQ(names.count(lookAlike), 1u) << lookAlike;
  // A std::set drops duplicates, so equal sizes mean no name appears twice.
  EXPECT_EQ(names.size(), records.size());
  EXPECT_EQ(names.count(""), 0u);
}

TEST(DemoArchive, MakeArchiveLaysOutRecordsAndRejectsWhatDoesNotFit) {
  const std::string fullName(24, 'N');
  // The second name holds a NUL followed by two more bytes; the third fills all 24 name bytes.
  const TArchiveBytes archive =
      MakeArchive({{"A.BM2", {1, 2, 3}}, {std::string("B\0xy", 4), {}}, {fullName, {9, 8}}});
  ASSERT_EQ(archive.index.size(), 8u + 3 * 32);
  EXPECT_EQ(U16(archive.index, 4), 3);
  const std::vector<TRecord> records = WalkIndex(archive);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].name, "A.BM2");
  EXPECT_EQ(records[1].name, "B");
  EXPECT_EQ(records[2].name, fullName);
  // Record 1's name starts at 8 + 32, and its byte 2 is the 'x' after the NUL, so the given bytes
  // are copied rather than cut at the NUL.
  EXPECT_EQ(archive.index[8 + 32 + 2], 'x');  // raw name bytes are kept after the NUL
  // Byte 5 of record 0's name, just past "A.BM2", is zero padding.
  EXPECT_EQ(archive.index[8 + 5], 0);
  // The first entry's data does not start at offset 0, and entry 2 starts past the end of entry 0,
  // even though entry 1 between them is empty.
  EXPECT_NE(records[0].offset, 0u);
  EXPECT_GT(records[2].offset, records[0].offset + records[0].size);
  EXPECT_EQ(archive.data[records[2].offset], 9);
  EXPECT_EQ(records[1].size, 0u);

  // 25 bytes do not fit the 24-byte name field.
  EXPECT_THROW(MakeArchive({{std::string(25, 'N'), {}}}), std::invalid_argument);
  // 65536 records do not fit the 16-bit count, whose largest value is 65535.
  EXPECT_THROW(MakeArchive(std::vector<TArchiveEntry>(65536)), std::invalid_argument);
}

TEST(DemoArchive, MakeBm2LaysOutHeaderPaletteAndRowsTopFirst) {
  std::array<TRgba, 256> palette{};
  palette[1] = {10, 20, 30, 40};
  palette[255] = {250, 251, 252, 128};
  const std::vector<std::uint8_t> pixels = {1, 2, 3, 4, 5, 6};  // 3 × 2, top row 1 2 3
  const std::vector<std::uint8_t> bm2 = MakeBm2(3, 2, palette, pixels);
  // 1088 bytes of headers and palette, then the six pixel bytes with no row padding.
  ASSERT_EQ(bm2.size(), 1088u + 6);
  EXPECT_EQ(bm2[0], 'B');
  EXPECT_EQ(bm2[1], 'M');
  // Offset 2 holds the size of the whole file.
  EXPECT_EQ(U32(bm2, 2), bm2.size());
  // The 16-bit fields at 6 and 8 are expected to be non-zero.
  EXPECT_NE(U16(bm2, 6), 0);
  EXPECT_NE(U16(bm2, 8), 0);
  // (offset, value) of the 32-bit fields; planes 1 and bit count 8 share the one at 26.
  const std::array<std::pair<std::size_t, std::uint32_t>, 9> fields = {{
      {10, 1088},
      {14, 40},
      {18, 3},
      {22, 2},
      {26, 1 | (8 << 16)},
      {30, 0},
      {34, 6},
      {46, 256},
      {50, 0},  //
  }};
  // The offsets follow a 14-byte file header and a 40-byte info header: 10 is the pixel offset, 18
  // and 22 width and height, 30 compression, 34 the pixel byte count, 46 the colours used.
  for (const auto& [at, value] : fields) EXPECT_EQ(U32(bm2, at), value) << "offset " << at;
  // The palette starts at 64 with 4 bytes per entry, so entry 1 sits at 68 and keeps its four
  // bytes in the order given.
  EXPECT_EQ(std::vector<std::uint8_t>(bm2.begin() + 64 + 4, bm2.begin() + 64 + 8),
            (std::vector<std::uint8_t>{10, 20, 30, 40}));
  // Entry 255 is at 64 + 1020; its bytes 250, 251, 252, 128 read little-endian give 0x80FCFBFA.
  EXPECT_EQ(U32(bm2, 64 + 4 * 255), 0x80FCFBFAu);
  // The pixels are stored as given, top row first.
  EXPECT_EQ(std::vector<std::uint8_t>(bm2.begin() + 1088, bm2.end()), pixels);

  // Three pixel bytes are too few for a 3 × 2 picture.
  EXPECT_THROW(MakeBm2(3, 2, palette, {1, 2, 3}), std::invalid_argument);
  EXPECT_THROW(MakeBm2(-3, -2, palette, pixels), std::invalid_argument);
  // Poses run from 0 to 3.
  EXPECT_THROW(MakeCharacterBm2(4), std::invalid_argument);
}

// The colours of a character picture as the decoder's rules give them: palette entries 8–15 and
// 16–23 of each block of 32 trade places, and colours are weighted by alpha below 128. The
// switches turn either rule off to show that the picture depends on it.
struct TDecoded {
  std::vector<std::array<int, 3>> colours;  // per pixel, top row first
  bool IsBlack(std::size_t i) const { return colours[i] == std::array<int, 3>{0, 0, 0}; }
};

TDecoded DecodeColours(const std::vector<std::uint8_t>& bm2, bool reorder, bool weight) {
  TDecoded decoded;
  // Every byte after kBm2PixelOffset is one pixel's palette index.
  const std::size_t count = bm2.size() - kBm2PixelOffset;
  for (std::size_t i = 0; i < count; ++i) {
    int index = bm2[kBm2PixelOffset + i];
    // Index 41 is 9 within its block, so it reads entry 49; index 50 is 18 within its block, so it
    // reads entry 42. Indices 0–7 and 24–31 of a block stay as they are.
    const int within = index % 32;
    if (reorder && within >= 8 && within < 16)
      index += 8;
    else if (reorder && within >= 16 && within < 24)
      index -= 8;
    // Entries start at 64 and take 4 bytes, the fourth being alpha.
    const std::uint8_t* entry = &bm2[64 + 4 * index];
    std::array<int, 3> colour{entry[0], entry[1], entry[2]};
    // Below 128, each channel is scaled by alpha / 128 with rounding: 200 at alpha 64 gives (12800
    // + 64) / 128 = 100, and alpha 0 gives black whatever the entry holds.
    if (weight && entry[3] < 128)
      for (int& c : colour) c = (c * entry[3] + 64) / 128;
    decoded.colours.push_back(colour);
  }
  return decoded;
}

// Exactly black pixels 4-connected to (x, y) through exactly black pixels.
std::vector<bool> BlackRegion(const TDecoded& decoded, int x, int y) {
  const int size = kCharacterSize;
  std::vector<bool> region(decoded.colours.size());
  std::deque<std::pair<int, int>> queue;
  auto visit = [&](int vx, int vy) {
    // Neighbours outside the picture are skipped.
    if (vx < 0 || vy < 0 || vx >= size || vy >= size) return;
    const std::size_t i = static_cast<std::size_t>(vy) * size + vx;
    // Pixels are marked when queued, so each one enters the queue at most once.
    if (region[i] || !decoded.IsBlack(i)) return;
    region[i] = true;
    queue.emplace_back(vx, vy);
  };
  visit(x, y);
  while (!queue.empty()) {
    const auto [cx, cy] = queue.front();
    queue.pop_front();
    visit(cx + 1, cy);
    visit(cx - 1, cy);
    visit(cx, cy + 1);
    visit(cx, cy - 1);
  }
  return region;
}

class CharacterPicture : public testing::TestWithParam<int> {};

TEST_P(CharacterPicture, IsBlackExactlyOnItsTransparentBackgroundAndPocket) {
  const std::vector<std::uint8_t> bm2 = MakeCharacterBm2(GetParam());
  // The pixel data is 400 × 400 bytes, one per pixel, with nothing after it.
  ASSERT_EQ(bm2.size(), kBm2PixelOffset + 400 * 400);
  const TDecoded decoded = DecodeColours(bm2, true, true);
  // outside grows from the corner (0, 0), and enclosed grows from the pocket's top-left pixel.
  const std::vector<bool> outside = BlackRegion(decoded, 0, 0);
  const TRect& pocket = kCharacterPocket;
  const std::vector<bool> enclosed = BlackRegion(decoded, pocket.Left, pocket.Top);

  int left = kCharacterSize, top = kCharacterSize, right = 0, bottom = 0;
  for (int y = 0; y < kCharacterSize; ++y) {
    for (int x = 0; x < kCharacterSize; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * kCharacterSize + x;
      const bool inPocket =
          x >= pocket.Left && x < pocket.Right && y >= pocket.Top && y < pocket.Bottom;
      if (inPocket) {
        // Every pocket pixel is reached from the pocket's corner, so the whole pocket is black and
        // connected.
        ASSERT_TRUE(enclosed[i]) << x << "," << y;
      }
      // A pixel in both regions would mean the pocket opens onto the outside.
      ASSERT_FALSE(outside[i] && enclosed[i]) << "the pocket is open at " << x << "," << y;
      // Black exactly where the picture is transparent: outside or in the one pocket.
      ASSERT_EQ(decoded.IsBlack(i), outside[i] || enclosed[i]) << x << "," << y;
      // The bounding box of the non-black pixels, with right and bottom one past the last, is the
      // figure's extent.
      if (!decoded.IsBlack(i)) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + 1);
        bottom = std::max(bottom, y + 1);
      }
    }
  }
  // The figure keeps clear of the edges of every crop: columns 37–325, rows 28–328.
  EXPECT_GE(left, 37 + 16);
  EXPECT_GE(top, 28 + 16);
  // Right and bottom are exclusive, so last column 325 and last row 328 become 326 and 329, each
  // less a 16-pixel margin.
  EXPECT_LE(right, 326 - 16);
  EXPECT_LE(bottom, 329 - 16);
}

TEST_P(CharacterPicture, DependsOnReorderAndAlphaAndHasASoftDarkOutline) {
  const std::vector<std::uint8_t> bm2 = MakeCharacterBm2(GetParam());
  const TDecoded decoded = DecodeColours(bm2, true, true);
  // Each decoding rule is switched off in turn.
  const TDecoded unordered = DecodeColours(bm2, false, true);
  const TDecoded unweighted = DecodeColours(bm2, true, false);

  std::size_t figure = 0, changed = 0, backgroundShown = 0;
  std::set<int> blocks;
  std::set<std::array<int, 3>> transparentColours, fringe;
  for (std::size_t i = 0; i < decoded.colours.size(); ++i) {
    const int index = bm2[kBm2PixelOffset + i];
    // index / 32 is the palette block; all 8 blocks of the 256 entries must be used.
    blocks.insert(index / 32);
    if (decoded.IsBlack(i)) {
      // Counting background pixels that are not black without weighting shows that alpha alone
      // makes them black.
      backgroundShown += !unweighted.IsBlack(i);
      // At least three distinct unweighted colours lie under the black background.
      transparentColours.insert(unweighted.colours[i]);
      continue;
    }
    ++figure;
    changed += decoded.colours[i] != unordered.colours[i];
    // Colours that weighting changes come from entries with alpha below 128, a partly transparent
    // fringe.
    if (decoded.colours[i] != unweighted.colours[i]) fringe.insert(decoded.colours[i]);
  }
  EXPECT_EQ(blocks.size(), 8u);
  // More than three quarters of the figure's pixels change colour when the reorder is off.
  EXPECT_GT(changed * 4, figure * 3) << "most of the figure needs the reorder";
  EXPECT_EQ(backgroundShown, decoded.colours.size() - figure) << "all background needs alpha";
  EXPECT_GE(transparentColours.size(), 3u);
  EXPECT_GE(fringe.size(), 2u) << "partly transparent outline pixels";

  // Every figure pixel next to the background is a dark outline colour, never black.
  const int size = kCharacterSize;
  // Border rows and columns are skipped, so the neighbours i ± 1 and i ± size stay inside the
  // picture.
  for (int y = 1; y + 1 < size; ++y) {
    for (int x = 1; x + 1 < size; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * size + x;
      if (decoded.IsBlack(i)) continue;
      const bool edge = decoded.IsBlack(i - 1) || decoded.IsBlack(i + 1) ||
                        decoded.IsBlack(i - size) || decoded.IsBlack(i + size);
      if (edge) {
        const auto& c = decoded.colours[i];
        // No channel of an outline pixel goes above 100.
        ASSERT_LE(std::max({c[0], c[1], c[2]}), 100) << x << "," << y;
      }
    }
  }
}

// Every CharacterPicture test runs once per pose, 0 to 3, including the one defined below this
// line.
INSTANTIATE_TEST_SUITE_P(Poses, CharacterPicture, testing::Values(0, 1, 2, 3));

// Each picture through the decoder and its recipe: the background around the figure turns lime
// right to the thumbnail's edges, the figure stays, and only the pocket is left black.
TEST_P(CharacterPicture, ComesOutOfItsRecipeWithALimeBackgroundAndABlackPocket) {
  const std::string name = PoseEntryName(GetParam());
  // The recipe is looked up by the pose's entry name.
  const ImageRecipe* recipe = FindRecipe(name);
  ASSERT_NE(recipe, nullptr);
  test::TTempDir dir;
  const std::string intermediate = dir / (name + ".bmp");
  // ApplyRecipe reads a file, so the decoded BM2 is written to a temporary bitmap first.
  test::WriteBytes(intermediate, DecodeBm2(MakeCharacterBm2(GetParam())));
  const TBitmap thumbnail = ApplyRecipe(*recipe, intermediate);
  const std::int32_t side = recipe->ThumbSize;
  ASSERT_EQ(thumbnail.Width(), side);
  ASSERT_EQ(thumbnail.Height(), side);

  // The pocket's place in the thumbnail, widened by a pixel for rounding.
  const TRect& crop = recipe->CropRect;
  // Picture coordinates map to the thumbnail by scaling their offset from the crop's corner,
  // truncated. With crop.Left 37, a crop width of 289 and a side of 96, column 133 maps to 96 × 96
  // / 289 = 31.
  auto mapX = [&](std::int32_t x) { return (x - crop.Left) * side / crop.Width(); };
  auto mapY = [&](std::int32_t y) { return (y - crop.Top) * side / crop.Height(); };
  // The pocket is widened by two picture pixels on each side, then by one more thumbnail pixel
  // (two on the exclusive right and bottom), to cover rounding and blending at its border.
  const TRect pocket{mapX(kCharacterPocket.Left - 2) - 1, mapY(kCharacterPocket.Top - 2) - 1,
                     mapX(kCharacterPocket.Right + 2) + 2, mapY(kCharacterPocket.Bottom + 2) + 2};
  int black = 0, figure = 0;
  for (std::int32_t y = 0; y < side; ++y) {
    for (std::int32_t x = 0; x < side; ++x) {
      const TRGBTriple colour = thumbnail.Pixel(x, y);
      const bool edge = x == 0 || y == 0 || x == side - 1 || y == side - 1;
      // Every border pixel is lime, so the keying reached the thumbnail's edges.
      if (edge) {
        ASSERT_EQ(colour, kLime) << x << "," << y;
      }
      if (colour == kBlack) {
        ++black;
        EXPECT_TRUE(x >= pocket.Left && x < pocket.Right && y >= pocket.Top && y < pocket.Bottom)
            << "black left outside the pocket at " << x << "," << y;
      } else if (!(colour == kLime)) {
        ++figure;
      }
    }
  }
  // At least 9 black pixels remain, so the pocket survives the scaling.
  EXPECT_GE(black, 9);
  // Figure pixels, neither lime nor black, cover more than a sixth of the thumbnail.
  EXPECT_GT(figure, side * side / 6);
}

TEST(CharacterPictures, PosesDiffer) {
  std::array<std::vector<std::uint8_t>, 4> poses;
  for (int pose = 0; pose < 4; ++pose) poses[pose] = MakeCharacterBm2(pose);
  // Each of the six pairs of distinct poses must differ.
  for (int a = 0; a < 4; ++a)
    for (int b = a + 1; b < 4; ++b) EXPECT_FALSE(poses[a] == poses[b]) << a << " " << b;
}

}  // namespace
}  // namespace popuran::demo
