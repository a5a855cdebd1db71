#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "FailingAllocation.h"
#include "OctreeTestSupport.h"

namespace popuran {
namespace {

using test::AddPicture;
using test::CollectLeaves;
using test::CountsMatchWalk;
using test::Entry;
using test::MakeFigure;
using test::MakeNoise;
using test::MakePicture;
using test::PathEnd;
using test::Rgb;
using test::TTestRandom;

TEST(OctantOf, TakesOneBitOfEachComponentRedHighest) {
  struct TCase {
    TRGBTriple colour;
    std::uint8_t level;
    std::uint8_t octant;
  };
  const TCase cases[] = {
      {Rgb(0, 0, 0), 0, 0},          {Rgb(255, 0, 0), 0, 4},        {Rgb(0, 255, 0), 0, 2},
      {Rgb(0, 0, 255), 0, 1},        {Rgb(255, 255, 255), 3, 7},    {Rgb(0x80, 0x40, 0x20), 0, 4},
      {Rgb(0x80, 0x40, 0x20), 1, 2}, {Rgb(0x80, 0x40, 0x20), 2, 1}, {Rgb(4, 4, 4), 5, 7},
      {Rgb(3, 3, 3), 5, 0},  // bits 1 and 0 are never looked at
      {Rgb(0x7F, 0x7F, 0x7F), 0, 0},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(OctantOf(c.colour, c.level), c.octant)
        << "r" << int(c.colour.rgbtRed) << " g" << int(c.colour.rgbtGreen) << " b"
        << int(c.colour.rgbtBlue) << " level " << int(c.level);
  }
}

TEST(Octree, EmptyTreeReducesToNoPalette) {
  TOctree tree;
  EXPECT_EQ(tree.NodeCount(), 1);
  EXPECT_EQ(tree.LeafCount(), 0);
  tree.Reduce(256);
  EXPECT_EQ(tree.NodeCount(), 1);
  EXPECT_EQ(tree.LeafCount(), 0);
  EXPECT_EQ(tree.NextIndex(), 0);
  EXPECT_FALSE(tree.Root()->IsLeaf());
  EXPECT_TRUE(tree.GetPalette().empty());
  EXPECT_EQ(tree.LogPalette().palVersion, 0x300);
  EXPECT_EQ(tree.LogPalette().palNumEntries, 0);
  EXPECT_TRUE(CountsMatchWalk(tree));
}

TEST(Octree, LimeRunsDownChildTwoToALeafAtDepthSix) {
  TOctree tree;
  tree.AddColor(kLime);
  const TOctreeNode* node = tree.Root();
  for (int depth = 0; depth < 6; ++depth) {
    ASSERT_FALSE(node->IsLeaf()) << "depth " << depth;
    ASSERT_EQ(node->ChildCount(), 1) << "depth " << depth;
    node = node->Child(2);
    ASSERT_NE(node, nullptr) << "depth " << depth;
  }
  EXPECT_TRUE(node->IsLeaf());
  EXPECT_EQ(node->PixelCount(), 1);
  EXPECT_EQ(tree.NodeCount(), 7);
  EXPECT_EQ(tree.LeafCount(), 1);
  EXPECT_TRUE(CountsMatchWalk(tree));
}

struct TAdd {
  TRGBTriple colour;
  int pixels;
  std::int32_t index;  // expected palette index after the reduction
};

// Estimates of the nodes that the thresholds smallest fork + 2, + 4 and + 8 would remove.
struct TSmallForks {
  TOctreeCount plus2 = 0;
  TOctreeCount plus4 = 0;
  TOctreeCount plus8 = 0;
};

struct TReduceCase {
  const char* name;
  std::vector<TAdd> adds;
  std::int32_t maxColors;
  // What the reduction leaves.
  std::int32_t nodes;
  std::int32_t leaves;
  TOctreeCount minPixels;
  TSmallForks smallForks{};  // all 0 when no pass ran
  TPalette palette;
};

// The merging cases are worked out by hand, pass by pass; the comments give the passes.
const TReduceCase kReduceCases[] = {
    {.name = "one colour repeated is one leaf holding exactly it",
     .adds = {{.colour = Rgb(12, 34, 56), .pixels = 1000, .index = 0}},
     .maxColors = 256,
     .nodes = 7,
     .leaves = 1,
     .minPixels = 1,
     .palette = {Entry(12, 34, 56)}},
    {.name = "colours equal in bits 7 to 2 share a leaf, mean truncates",
     .adds = {{.colour = Rgb(0, 0, 0), .pixels = 1, .index = 0},
              {.colour = Rgb(3, 3, 3), .pixels = 1, .index = 0}},
     .maxColors = 256,
     .nodes = 7,
     .leaves = 1,
     .minPixels = 1,
     .palette = {Entry(1, 1, 1)}},
    {.name = "one darker pixel pulls ten lime ones off lime",
     .adds = {{.colour = kLime, .pixels = 10, .index = 0},
              {.colour = Rgb(0, 254, 0), .pixels = 1, .index = 0}},
     .maxColors = 256,
     .nodes = 7,
     .leaves = 1,
     .minPixels = 1,
     .palette = {Entry(0, 254, 0)}},
    {.name = "each component truncates on its own",
     .adds = {{.colour = Rgb(255, 255, 255), .pixels = 1, .index = 0},
              {.colour = Rgb(252, 253, 254), .pixels = 1, .index = 0}},
     .maxColors = 256,
     .nodes = 7,
     .leaves = 1,
     .minPixels = 1,
     .palette = {Entry(253, 254, 254)}},
    {.name = "palette is in depth-first child order, not in order of adding; no merge at the limit",
     .adds = {{.colour = Rgb(255, 255, 255), .pixels = 1, .index = 4},
              {.colour = Rgb(0, 128, 0), .pixels = 1, .index = 3},
              {.colour = Rgb(0, 0, 255), .pixels = 1, .index = 2},
              {.colour = Rgb(0, 0, 4), .pixels = 1, .index = 1},
              {.colour = Rgb(0, 0, 0), .pixels = 1, .index = 0}},
     .maxColors = 5,
     .nodes = 26,
     .leaves = 5,
     .minPixels = 1,
     .palette = {Entry(0, 0, 0), Entry(0, 0, 4), Entry(0, 0, 255), Entry(0, 128, 0),
                 Entry(255, 255, 255)}},
    // Pass 1, threshold 1: nothing. Smallest fork 2 (the (0,0,0)/(0,0,4) fork); estimates
    // 15/35/44; excess 20 - 3 = 17 > 15, so threshold 4. Pass 2 folds the 2- and the 3-pixel
    // chains into children 0 and 1 of the root: 3 leaves.
    {.name = "one pass folds every chain within the raised threshold",
     .adds = {{.colour = Rgb(0, 0, 0), .pixels = 1, .index = 0},
              {.colour = Rgb(0, 0, 4), .pixels = 1, .index = 0},
              {.colour = Rgb(0, 0, 255), .pixels = 3, .index = 1},
              {.colour = Rgb(255, 255, 255), .pixels = 5, .index = 2}},
     .maxColors = 3,
     .nodes = 9,
     .leaves = 3,
     .minPixels = 5,
     .smallForks = {.plus2 = 20, .plus4 = 20, .plus8 = 29},
     .palette = {Entry(0, 0, 2), Entry(0, 0, 255), Entry(255, 255, 255)}},
    // As above, then pass 3 (threshold 5) folds the white chain, pass 4 (threshold 10) the root.
    {.name = "two colours asked for can end with everything in the root",
     .adds = {{.colour = Rgb(0, 0, 0), .pixels = 1, .index = 0},
              {.colour = Rgb(0, 0, 4), .pixels = 1, .index = 0},
              {.colour = Rgb(0, 0, 255), .pixels = 3, .index = 0},
              {.colour = Rgb(255, 255, 255), .pixels = 5, .index = 0}},
     .maxColors = 2,
     .nodes = 1,
     .leaves = 1,
     .minPixels = TOctree::kNoFork,
     .palette = {Entry(127, 127, 204)}},
    // Pass 1 (threshold 1) folds the lone (128,0,0) chain into a leaf under the root: 5 nodes
    // fewer, still 5 leaves. Smallest fork 2; estimates 15/35/35; excess 21 - 4 = 17, so
    // threshold 4, and pass 2 leaves 4 leaves.
    {.name = "the first pass merges single-pixel forks without losing a leaf",
     .adds = {{.colour = Rgb(0, 0, 0), .pixels = 1, .index = 0},
              {.colour = Rgb(0, 0, 4), .pixels = 1, .index = 0},
              {.colour = Rgb(128, 0, 0), .pixels = 1, .index = 2},
              {.colour = Rgb(0, 0, 255), .pixels = 3, .index = 1},
              {.colour = Rgb(255, 255, 255), .pixels = 5, .index = 3}},
     .maxColors = 4,
     .nodes = 10,
     .leaves = 4,
     .minPixels = 5,
     .smallForks = {.plus2 = 20, .plus4 = 20, .plus8 = 30},
     .palette = {Entry(0, 0, 2), Entry(0, 0, 255), Entry(128, 0, 0), Entry(255, 255, 255)}},
    // Smallest fork 2; estimates 5 (the 2-pixel chain), 30 (+ the 6-pixel chain), 70 (+ the
    // 9-pixel chain); excess 44 - 7 = 37 lies between, so threshold 6: the 9-pixel chain stays.
    {.name = "an excess above the +4 estimate raises the threshold by 4",
     .adds = {{.colour = Rgb(0, 0, 0), .pixels = 1, .index = 0},
              {.colour = Rgb(0, 0, 4), .pixels = 1, .index = 0},
              {.colour = Rgb(128, 0, 0), .pixels = 6, .index = 4},
              {.colour = Rgb(0, 255, 0), .pixels = 9, .index = 2},
              {.colour = Rgb(0, 0, 255), .pixels = 20, .index = 1},
              {.colour = Rgb(0, 255, 255), .pixels = 20, .index = 3},
              {.colour = Rgb(255, 255, 0), .pixels = 20, .index = 5},
              {.colour = Rgb(255, 255, 255), .pixels = 20, .index = 6}},
     .maxColors = 7,
     .nodes = 33,
     .leaves = 7,
     .minPixels = 9,
     .smallForks = {.plus2 = 40, .plus4 = 40, .plus8 = 40},
     .palette = {Entry(0, 0, 2), Entry(0, 0, 255), Entry(0, 255, 0), Entry(0, 255, 255),
                 Entry(128, 0, 0), Entry(255, 255, 0), Entry(255, 255, 255)}},
    // Smallest fork 2; estimates 5/5/40 (the 8-pixel chain); excess 50 - 8 = 42 > 40, so
    // threshold 10, which folds the 8-pixel chain too.
    {.name = "an excess above the +8 estimate raises the threshold by 8",
     .adds = {{.colour = Rgb(0, 0, 0), .pixels = 1, .index = 0},
              {.colour = Rgb(0, 0, 4), .pixels = 1, .index = 0},
              {.colour = Rgb(128, 0, 0), .pixels = 8, .index = 4},
              {.colour = Rgb(0, 0, 255), .pixels = 20, .index = 1},
              {.colour = Rgb(0, 255, 0), .pixels = 20, .index = 2},
              {.colour = Rgb(0, 255, 255), .pixels = 20, .index = 3},
              {.colour = Rgb(255, 0, 255), .pixels = 20, .index = 5},
              {.colour = Rgb(255, 255, 0), .pixels = 20, .index = 6},
              {.colour = Rgb(255, 255, 255), .pixels = 20, .index = 7}},
     .maxColors = 8,
     .nodes = 39,
     .leaves = 8,
     .minPixels = 20,
     .smallForks = {.plus2 = 570, .plus4 = 570, .plus8 = 570},
     .palette = {Entry(0, 0, 2), Entry(0, 0, 255), Entry(0, 255, 0), Entry(0, 255, 255),
                 Entry(128, 0, 0), Entry(255, 0, 255), Entry(255, 255, 0), Entry(255, 255, 255)}},
};

// Both forms of the reduction must end in the worked-out trees.
struct TReduction {
  const char* name;
  void (TOctree::*reduce)(std::int32_t maxColors);
};

const TReduction kReductions[] = {
    {.name = "Reduce", .reduce = &TOctree::Reduce},
    {.name = "ReduceByTrimWalks", .reduce = &TOctree::ReduceByTrimWalks},
};

void PrintTo(const TReduceCase& c, std::ostream* os) {
  *os << c.name;
}

void PrintTo(const TReduction& r, std::ostream* os) {
  *os << r.name;
}

// A test name made of the text's letters and digits, other runs of characters becoming '_'.
std::string TestName(const std::string& text) {
  std::string name;
  for (const char ch : text) {
    const bool alnum =
        (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
    if (alnum)
      name += ch;
    else if (!name.empty() && name.back() != '_')
      name += '_';
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

class ReduceCases : public ::testing::TestWithParam<std::tuple<TReduceCase, TReduction>> {};

TEST_P(ReduceCases, EndsInTheWorkedOutTree) {
  const auto& [c, reduction] = GetParam();
  TOctree tree;
  for (const TAdd& add : c.adds) {
    for (int i = 0; i < add.pixels; ++i) tree.AddColor(add.colour);
  }
  ASSERT_TRUE(CountsMatchWalk(tree));

  (tree.*reduction.reduce)(c.maxColors);
  ASSERT_TRUE(CountsMatchWalk(tree));
  EXPECT_EQ(tree.NodeCount(), c.nodes);
  EXPECT_EQ(tree.LeafCount(), c.leaves);
  EXPECT_EQ(tree.NextIndex(), c.leaves);
  EXPECT_EQ(tree.MinPixels(), c.minPixels);
  EXPECT_EQ(tree.SmallForks2(), c.smallForks.plus2);
  EXPECT_EQ(tree.SmallForks4(), c.smallForks.plus4);
  EXPECT_EQ(tree.SmallForks8(), c.smallForks.plus8);

  const TPalette palette = tree.GetPalette();
  EXPECT_EQ(palette, c.palette);
  EXPECT_EQ(tree.LogPalette().palNumEntries, c.leaves);
  for (const TAdd& add : c.adds) {
    EXPECT_EQ(tree.GetColorIndex(add.colour), add.index)
        << "r" << int(add.colour.rgbtRed) << " g" << int(add.colour.rgbtGreen) << " b"
        << int(add.colour.rgbtBlue);
  }
  EXPECT_TRUE(CountsMatchWalk(tree));
}

INSTANTIATE_TEST_SUITE_P(Octree, ReduceCases,
                         ::testing::Combine(::testing::ValuesIn(kReduceCases),
                                            ::testing::ValuesIn(kReductions)),
                         [](const ::testing::TestParamInfo<ReduceCases::ParamType>& info) {
                           return TestName(std::string(std::get<0>(info.param).name) + " " +
                                           std::get<1>(info.param).name);
                         });

// Many distinct colours: the node cap during collection, then a reduction.
TEST(Octree, ManyColoursStayUnderTheCapAndReduceConsistently) {
  for (const std::int32_t maxColors : {256, 16, 2}) {
    SCOPED_TRACE(maxColors);
    TOctree tree;
    std::vector<TRGBTriple> added;
    TTestRandom random(12345);
    for (int i = 0; i < 110000; ++i) {
      const std::uint32_t v = random.Next();
      const TRGBTriple colour = Rgb(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
      tree.AddColor(colour);
      added.push_back(colour);
      ASSERT_LE(tree.NodeCount(), TOctree::kMaxNodes) << "after add " << i;
    }
    ASSERT_GT(tree.MinPixels(), 0) << "the node cap was never reached";
    ASSERT_TRUE(CountsMatchWalk(tree));
    EXPECT_EQ(tree.Root()->PixelCount(), 110000);

    tree.Reduce(maxColors);
    ASSERT_TRUE(CountsMatchWalk(tree));
    EXPECT_GE(tree.LeafCount(), 1);
    EXPECT_LE(tree.LeafCount(), maxColors);

    const TPalette palette = tree.GetPalette();
    ASSERT_EQ(palette.size(), static_cast<std::size_t>(tree.LeafCount()));
    std::vector<const TOctreeNode*> leaves;
    CollectLeaves(*tree.Root(), leaves);
    for (std::size_t i = 0; i < leaves.size(); ++i) {
      EXPECT_EQ(leaves[i]->ColorIndex(), static_cast<std::int32_t>(i));
      EXPECT_EQ(palette[i], leaves[i]->GetAverageColor());
    }
    // Every added colour reaches a leaf, and its lookup is that leaf's number.
    for (const TRGBTriple& colour : added) {
      const TOctreeNode* end = PathEnd(tree, colour, nullptr);
      ASSERT_TRUE(end->IsLeaf());
      ASSERT_EQ(tree.GetColorIndex(colour), end->ColorIndex());
    }
  }
}

// Colours whose components are multiples of 8 each have a depth-5 node of their own: 32768 of
// them, 70217 nodes. A second colour (blue + 4) in such a node adds one leaf; the 29784th
// takes the tree to 100001 nodes.
TRGBTriple GridColour(int i) {
  return Rgb(static_cast<std::uint8_t>(((i >> 10) & 31) * 8),
             static_cast<std::uint8_t>(((i >> 5) & 31) * 8),
             static_cast<std::uint8_t>((i & 31) * 8));
}

TEST(Octree, CollectionTrimsWithThresholdsFromOneUp) {
  struct TCase {
    const char* name;
    int repeatedSingles;  // lone base colours added twice before the cap is reached
    std::int32_t nodes;
    std::int32_t leaves;
    TOctreeCount minPixels;
  };
  const TCase cases[] = {
      // Threshold 1 folds the 2984 one-pixel forks, one node each: 97017 nodes, one walk.
      {"one walk", 0, 97017, 62552, 2},
      // Threshold 1 folds only 484 (99517 left), so threshold 2 runs and folds every depth-5
      // node: 37449 nodes, the 32768 of depth 5 now leaves.
      {"two walks", 2500, 37449, 32768, 3},
  };
  constexpr int kBase = 32768;
  constexpr int kDoubled = 29784;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TOctree tree;
    for (int i = 0; i < kBase; ++i) tree.AddColor(GridColour(i));
    ASSERT_EQ(tree.NodeCount(), 70217);
    for (int i = kDoubled; i < kDoubled + c.repeatedSingles; ++i) tree.AddColor(GridColour(i));
    for (int i = 0; i < kDoubled - 1; ++i) {
      TRGBTriple colour = GridColour(i);
      colour.rgbtBlue = static_cast<std::uint8_t>(colour.rgbtBlue + 4);
      tree.AddColor(colour);
    }
    ASSERT_EQ(tree.NodeCount(), TOctree::kMaxNodes);  // at the cap, not past it: no trim
    ASSERT_EQ(tree.MinPixels(), 0);
    TRGBTriple last = GridColour(kDoubled - 1);
    last.rgbtBlue = static_cast<std::uint8_t>(last.rgbtBlue + 4);
    tree.AddColor(last);

    EXPECT_EQ(tree.NodeCount(), c.nodes);
    EXPECT_EQ(tree.LeafCount(), c.leaves);
    EXPECT_EQ(tree.MinPixels(), c.minPixels);
    EXPECT_TRUE(CountsMatchWalk(tree));
    EXPECT_EQ(tree.Root()->PixelCount(), kBase + c.repeatedSingles + kDoubled);
  }
}

// Adding a run of one colour at once is what the bitmap reduction does; it must leave the very
// tree that single adds leave, also where the node cap trims in the middle of the runs.
TEST(Octree, AddingARunEqualsAddingItsPixelsOneByOne) {
  TOctree single;
  TOctree runs;
  TTestRandom random(777);
  for (int i = 0; i < 110000; ++i) {
    const std::uint32_t v = random.Next();
    const TRGBTriple colour = Rgb(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
    const int length = 1 + static_cast<int>((v >> 24) % 4);
    for (int k = 0; k < length; ++k) single.AddColor(colour);
    runs.AddColors(colour, length);
  }
  runs.AddColors(kLime, 0);  // an empty run adds nothing
  ASSERT_GT(single.MinPixels(), 0) << "the node cap was never reached";
  EXPECT_EQ(runs.NodeCount(), single.NodeCount());
  EXPECT_EQ(runs.LeafCount(), single.LeafCount());
  EXPECT_EQ(runs.MinPixels(), single.MinPixels());
  EXPECT_TRUE(test::SameShape(*runs.Root(), *single.Root()));
  EXPECT_TRUE(CountsMatchWalk(runs));
}

std::vector<TRGBTriple> UniformFeed(int pixels, std::uint32_t seed) {
  std::vector<TRGBTriple> feed;
  TTestRandom random(seed);
  for (int i = 0; i < pixels; ++i) {
    const std::uint32_t v = random.Next();
    feed.push_back(Rgb(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF));
  }
  return feed;
}

// Pictures on which the shortcuts must end where their loops of walks end.

// Smooth gradients over the colour cube with a little noise: many colours, but in neighbourhoods.
TBitmap MakeGradient(std::int32_t width, std::int32_t height) {
  TBitmap picture = MakePicture(width, height, kBlack);
  TTestRandom random(2024);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const int noise = static_cast<int>(random.Next() & 15);
      picture.SetPixel(
          x, y,
          Rgb((x * 255 / (width - 1) + noise) & 255, (y * 255 / (height - 1) + noise) & 255,
              ((x + y) * 255 / (width + height - 2) ^ noise) & 255));
    }
  }
  return picture;
}

// Runs of colours scattered around five centres: a few dense clumps with thin edges.
TBitmap MakeClumps(std::int32_t width, std::int32_t height, std::uint32_t seed) {
  const int centres[][3] = {
      {0, 255, 0}, {240, 200, 180}, {40, 30, 35}, {180, 30, 60}, {30, 40, 150}};
  TBitmap picture = MakePicture(width, height, kBlack);
  TTestRandom random(seed);
  TRGBTriple colour = kBlack;
  int run = 0;
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x, --run) {
      if (run == 0) {
        const int* c = centres[random.Next() % 5];
        auto near = [&](int centre) {
          const int spread =
              static_cast<int>(random.Next() % 64) - static_cast<int>(random.Next() % 64);
          return static_cast<std::uint8_t>(std::clamp(centre + spread, 0, 255));
        };
        colour = Rgb(near(c[0]), near(c[1]), near(c[2]));
        run = 1 + static_cast<int>(random.Next() % 40);
      }
      picture.SetPixel(x, y, colour);
    }
  }
  return picture;
}

// The colours whose components are multiples of step, each on the same number of pixels: many
// forks of equal pixel counts.
TBitmap MakeLattice(std::int32_t width, std::int32_t height, int step) {
  const int side = 256 / step;
  TBitmap picture = MakePicture(width, height, kBlack);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const int i = (y * width + x) % (side * side * side);
      picture.SetPixel(x, y,
                       Rgb(i / (side * side) * step, i / side % side * step, i % side * step));
    }
  }
  return picture;
}

struct TPictureCase {
  const char* name;
  TBitmap (*make)();
  bool pastNodeCap = false;  // the collection alone reaches the node cap
};

const TPictureCase kPictures[] = {
    {.name = "noise 12 x 10", .make = [] { return MakeNoise(12, 10, 1); }},
    {.name = "noise 120 x 100", .make = [] { return MakeNoise(120, 100, 2); }},
    {.name = "noise 400 x 300", .make = [] { return MakeNoise(400, 300, 3); }, .pastNodeCap = true},
    {.name = "figure 40", .make = [] { return MakeFigure(40); }},
    {.name = "figure 200", .make = [] { return MakeFigure(200); }},
    {.name = "gradient 64 x 64", .make = [] { return MakeGradient(64, 64); }},
    {.name = "gradient 512 x 384", .make = [] { return MakeGradient(512, 384); }},
    {.name = "clumps 300 x 200", .make = [] { return MakeClumps(300, 200, 4); }},
    {.name = "lattice of 512 colours", .make = [] { return MakeLattice(64, 64, 32); }},
    {.name = "lattice of 4096 colours", .make = [] { return MakeLattice(256, 128, 16); }},
    {.name = "one colour", .make = [] { return MakePicture(30, 20, Rgb(10, 200, 30)); }},
    {.name = "no pixels", .make = [] { return MakePicture(0, 0, kBlack); }},
};

void PrintTo(const TPictureCase& c, std::ostream* os) {
  *os << c.name;
}

// The two trees are the same node for node, in counts, sums and leaf numbers.
::testing::AssertionResult SameTree(const TOctree& a, const TOctree& b) {
  if (a.NodeCount() != b.NodeCount() || a.LeafCount() != b.LeafCount()) {
    return ::testing::AssertionFailure()
           << a.NodeCount() << " nodes, " << a.LeafCount() << " leaves against " << b.NodeCount()
           << " nodes, " << b.LeafCount() << " leaves";
  }
  if (!test::SameShape(*a.Root(), *b.Root())) {
    return ::testing::AssertionFailure() << "the trees differ in shape, counts or sums";
  }
  std::vector<const TOctreeNode*> leavesA, leavesB;
  CollectLeaves(*a.Root(), leavesA);
  CollectLeaves(*b.Root(), leavesB);
  for (std::size_t i = 0; i < leavesA.size(); ++i) {
    if (leavesA[i]->ColorIndex() != leavesB[i]->ColorIndex()) {
      return ::testing::AssertionFailure()
             << "leaf " << i << " is numbered " << leavesA[i]->ColorIndex() << " against "
             << leavesB[i]->ColorIndex();
    }
  }
  return ::testing::AssertionSuccess();
}

class ReduceOnPictures : public ::testing::TestWithParam<std::tuple<TPictureCase, std::int32_t>> {};

TEST_P(ReduceOnPictures, EndsWhereTheTrimWalksEnd) {
  const auto& [picture, maxColors] = GetParam();
  const TBitmap source = picture.make();
  TOctree shortcut;
  TOctree byWalks;
  AddPicture(shortcut, source);
  AddPicture(byWalks, source);
  ASSERT_EQ(shortcut.MinPixels() > 0, picture.pastNodeCap);

  shortcut.Reduce(maxColors);
  byWalks.ReduceByTrimWalks(maxColors);
  ASSERT_TRUE(CountsMatchWalk(shortcut));
  EXPECT_TRUE(SameTree(shortcut, byWalks));
  EXPECT_LE(shortcut.LeafCount(), std::max(maxColors, 1));
  EXPECT_EQ(shortcut.NextIndex(), byWalks.NextIndex());
  EXPECT_EQ(shortcut.MinPixels(), byWalks.MinPixels());
  EXPECT_EQ(shortcut.SmallForks2(), byWalks.SmallForks2());
  EXPECT_EQ(shortcut.SmallForks4(), byWalks.SmallForks4());
  EXPECT_EQ(shortcut.SmallForks8(), byWalks.SmallForks8());
  EXPECT_EQ(shortcut.GetPalette(), byWalks.GetPalette());
}

INSTANTIATE_TEST_SUITE_P(Octree, ReduceOnPictures,
                         ::testing::Combine(::testing::ValuesIn(kPictures),
                                            ::testing::Values(256, 100, 16, 3, 2, 1, 0)),
                         [](const ::testing::TestParamInfo<ReduceOnPictures::ParamType>& info) {
                           return TestName(std::string(std::get<0>(info.param).name) + " to " +
                                           std::to_string(std::get<1>(info.param)));
                         });

class TrimToNodesOnPictures : public ::testing::TestWithParam<TPictureCase> {};

TEST_P(TrimToNodesOnPictures, EndsWhereTheTrimWalksEnd) {
  const TBitmap source = GetParam().make();
  TOctree probe;
  AddPicture(probe, source);
  const std::int32_t n = probe.NodeCount();
  for (const std::int32_t maxNodes : {n + 10, n - 1, n * 3 / 4, n / 2, n / 4, 0}) {
    SCOPED_TRACE(maxNodes);
    TOctree shortcut;
    TOctree byWalks;
    AddPicture(shortcut, source);
    AddPicture(byWalks, source);
    shortcut.TrimToNodes(maxNodes);
    byWalks.TrimToNodesByTrimWalks(maxNodes);
    // The first walk makes the root of an empty tree a leaf of no pixels, which the recount
    // takes for a fault; the node cap never trims an empty tree.
    if (source.Width() > 0 && source.Height() > 0) {
      ASSERT_TRUE(CountsMatchWalk(shortcut));
    }
    EXPECT_TRUE(SameTree(shortcut, byWalks));
    EXPECT_EQ(shortcut.MinPixels(), byWalks.MinPixels());
    EXPECT_TRUE(shortcut.NodeCount() <= maxNodes || shortcut.Root()->IsLeaf());
  }
}

INSTANTIATE_TEST_SUITE_P(Octree, TrimToNodesOnPictures, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<TPictureCase>& info) {
                           return TestName(info.param.name);
                         });

// The loops of walks themselves, on a tree whose outcome is easy to follow: each walk of the
// node cap's trim raises the threshold by one.
TEST(Octree, TrimToNodesByTrimWalksRaisesTheThresholdOneByOne) {
  struct TCase {
    std::int32_t maxNodes;
    std::int32_t nodes;
    TOctreeCount minPixels;
  };
  // Black once and (0,0,4) twice share a chain down to a fork of 3 pixels; white five times
  // has a chain of its own: 14 nodes. Threshold 3 folds the first chain into a leaf under the
  // root (8 nodes), threshold 5 the white one (3 nodes), threshold 8 the root.
  const TCase cases[] = {
      {.maxNodes = 14, .nodes = 14, .minPixels = 2},  // one walk at least, which merges nothing
      {.maxNodes = 13, .nodes = 8, .minPixels = 4},
      {.maxNodes = 7, .nodes = 3, .minPixels = 6},
      {.maxNodes = 2, .nodes = 1, .minPixels = 9},
      {.maxNodes = 0, .nodes = 1, .minPixels = 9},  // stops once the root is a leaf
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.maxNodes);
    TOctree tree;
    tree.AddColors(Rgb(0, 0, 0), 1);
    tree.AddColors(Rgb(0, 0, 4), 2);
    tree.AddColors(Rgb(255, 255, 255), 5);
    tree.TrimToNodesByTrimWalks(c.maxNodes);
    EXPECT_EQ(tree.NodeCount(), c.nodes);
    EXPECT_EQ(tree.MinPixels(), c.minPixels);
    EXPECT_TRUE(CountsMatchWalk(tree));
  }
}

// Running out of memory while a node is made: the tree must be the tree from before the add,
// whichever of the new nodes could not be made.
TEST(Octree, AddThatRunsOutOfMemoryLeavesTheTreeAsItWas) {
  const std::vector<TRGBTriple> feed = UniformFeed(300, 9);
  // Needs five new nodes below an existing child of the root, then one more for the second.
  const TRGBTriple fresh[] = {Rgb(129, 1, 1), Rgb(129, 1, 5)};
  TOctree tree;
  TOctree twin;
  for (const TRGBTriple& colour : feed) {
    tree.AddColor(colour);
    twin.AddColor(colour);
  }
  for (const TRGBTriple& colour : fresh) {
    bool added = false;
    long succeeding = 0;
    for (; !added; ++succeeding) {
      SCOPED_TRACE(succeeding);
      ASSERT_LT(succeeding, 10);
      try {
        test::TFailingAllocation failing(succeeding);
        tree.AddColor(colour);
        added = true;
      } catch (const std::bad_alloc&) {
      }
      ASSERT_TRUE(CountsMatchWalk(tree));
      if (!added) {
        ASSERT_TRUE(test::SameShape(*tree.Root(), *twin.Root()));
      }
    }
    EXPECT_GT(succeeding, 1) << "no node was refused";
    twin.AddColor(colour);
    EXPECT_TRUE(test::SameShape(*tree.Root(), *twin.Root()));
  }
  EXPECT_EQ(tree.NodeCount(), twin.NodeCount());
}

TEST(Octree, LookupOfAColourNeverAddedMakesNothing) {
  TOctree tree;
  tree.AddColor(Rgb(0, 0, 0));
  tree.AddColor(Rgb(255, 255, 255));
  tree.Reduce(256);
  const std::int32_t nodes = tree.NodeCount();
  // (0,0,128) leaves the black path at depth 1; (128,0,0) finds an empty root slot.
  for (const TRGBTriple& colour : {Rgb(0, 0, 128), Rgb(128, 0, 0), Rgb(0, 0, 4)}) {
    const std::int32_t index = tree.GetColorIndex(colour);
    EXPECT_GE(index, 0);
    EXPECT_LT(index, tree.LeafCount());
  }
  EXPECT_EQ(tree.NodeCount(), nodes);
  EXPECT_TRUE(CountsMatchWalk(tree));
}

// More leaves than the palette record holds: only the first 256 are written.
TEST(Octree, PaletteOfTooManyLeavesStopsAt256Entries) {
  TOctree tree;
  for (int i = 0; i < 300; ++i) tree.AddColor(GridColour(i));
  ASSERT_EQ(tree.LeafCount(), 300);
  tree.Reduce(300);
  const TPalette palette = tree.GetPalette();
  ASSERT_EQ(palette.size(), 256u);
  EXPECT_EQ(tree.LogPalette().palNumEntries, 300);
  EXPECT_EQ(tree.NextIndex(), 300);
  std::vector<const TOctreeNode*> leaves;
  CollectLeaves(*tree.Root(), leaves);
  for (std::size_t i = 0; i < palette.size(); ++i)
    EXPECT_EQ(palette[i], leaves[i]->GetAverageColor());
}

// A limit below one cannot be met; the reduction stops with everything in the root.
TEST(Octree, ReduceBelowOneColourStopsAtTheRoot) {
  for (const std::int32_t maxColors : {1, 0, -5}) {
    TOctree tree;
    for (int i = 0; i < 50; ++i) tree.AddColor(GridColour(i * 97));
    tree.Reduce(maxColors);
    EXPECT_EQ(tree.NodeCount(), 1) << maxColors;
    EXPECT_EQ(tree.LeafCount(), 1) << maxColors;
    EXPECT_TRUE(tree.Root()->IsLeaf());
    EXPECT_EQ(tree.GetPalette().size(), 1u);
  }
}

// Sums over more than 8421504 bright pixels do not fit in 32 bits; they must not wrap.
TEST(Octree, HugePixelCountsKeepExactMeans) {
  TOctree tree;
  tree.AddColors(Rgb(255, 255, 255), 9000000);
  tree.AddColors(Rgb(252, 253, 254), 3000000);
  tree.Reduce(256);
  EXPECT_EQ(tree.GetPalette(), (TPalette{Entry(254, 254, 254)}));
  EXPECT_TRUE(CountsMatchWalk(tree));
}

}  // namespace
}  // namespace popuran
