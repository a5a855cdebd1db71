// Helpers shared by the quantizer tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "quantize/Octree.h"

namespace popuran::test {

// Colours are written (red, green, blue) in the tests; the picture stores them the other way.
inline TRGBTriple Rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return TRGBTriple{blue, green, red};
}

inline TPaletteEntry Entry(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return TPaletteEntry{red, green, blue, 0};
}

struct TRecount {
  std::int32_t nodes = 0;
  std::int32_t leaves = 0;
  std::string fault;  // the first broken rule met, empty when none
};

inline void RecountNode(const TOctree& tree, const TOctreeNode& node, const TOctreeNode* parent,
                        int depth, TRecount& r) {
  auto fail = [&](const std::string& what) {
    if (r.fault.empty()) r.fault = what + " at depth " + std::to_string(depth);
  };
  ++r.nodes;
  if (node.IsLeaf()) ++r.leaves;
  if (node.Owner() != &tree) fail("wrong owner");
  if (node.Parent() != parent) fail("wrong parent");
  if (depth > 6) fail("node below depth 6");
  if (depth == 6 && !node.IsLeaf()) fail("inner node at depth 6");
  if (node.IsLeaf() && node.PixelCount() < 1) fail("leaf without pixels");

  std::int32_t children = 0;
  std::int32_t leafChildren = 0;
  TOctreeCount pixels = 0, red = 0, green = 0, blue = 0;
  for (int i = 0; i < 8; ++i) {
    const TOctreeNode* child = node.Child(i);
    if (child == nullptr) continue;
    ++children;
    if (child->IsLeaf()) ++leafChildren;
    pixels += child->PixelCount();
    red += child->RedSum();
    green += child->GreenSum();
    blue += child->BlueSum();
    RecountNode(tree, *child, &node, depth + 1, r);
  }
  if (node.ChildCount() != children) fail("FChildCount differs from the children");
  if (node.LeafChildCount() != leafChildren) fail("FLeafChildCount differs from the children");
  if (node.IsLeaf() && children != 0) fail("leaf with children");
  if (!node.IsLeaf() && children > 0 &&
      (node.PixelCount() != pixels || node.RedSum() != red || node.GreenSum() != green ||
       node.BlueSum() != blue)) {
    fail("inner node's count or sums differ from its children's");
  }
}

// Walks the whole tree and checks every kept count against what it counts.
inline ::testing::AssertionResult CountsMatchWalk(const TOctree& tree) {
  TRecount r;
  RecountNode(tree, *tree.Root(), nullptr, 0, r);
  if (!r.fault.empty()) return ::testing::AssertionFailure() << r.fault;
  if (tree.NodeCount() != r.nodes) {
    return ::testing::AssertionFailure()
           << "FNodeCount " << tree.NodeCount() << ", walk finds " << r.nodes;
  }
  if (tree.LeafCount() != r.leaves) {
    return ::testing::AssertionFailure()
           << "FLeafCount " << tree.LeafCount() << ", walk finds " << r.leaves;
  }
  return ::testing::AssertionSuccess();
}

// The leaves in walk order (depth first by child index).
inline void CollectLeaves(const TOctreeNode& node, std::vector<const TOctreeNode*>& out) {
  for (int i = 0; i < 8; ++i) {
    if (node.Child(i) != nullptr) CollectLeaves(*node.Child(i), out);
  }
  if (node.IsLeaf()) out.push_back(&node);
}

// The node where the colour's path ends: a leaf, or an inner node with an empty slot there.
inline const TOctreeNode* PathEnd(const TOctree& tree, const TRGBTriple& colour, int* depth) {
  const TOctreeNode* node = tree.Root();
  int level = 0;
  while (!node->IsLeaf()) {
    const TOctreeNode* child = node->Child(OctantOf(colour, static_cast<std::uint8_t>(level)));
    if (child == nullptr) break;
    node = child;
    ++level;
  }
  if (depth != nullptr) *depth = level;
  return node;
}

// Structure, counts and sums of two trees are the same.
inline bool SameShape(const TOctreeNode& a, const TOctreeNode& b) {
  if (a.IsLeaf() != b.IsLeaf() || a.PixelCount() != b.PixelCount() || a.RedSum() != b.RedSum() ||
      a.GreenSum() != b.GreenSum() || a.BlueSum() != b.BlueSum() ||
      a.ChildCount() != b.ChildCount()) {
    return false;
  }
  for (int i = 0; i < 8; ++i) {
    const TOctreeNode* ca = a.Child(i);
    const TOctreeNode* cb = b.Child(i);
    if ((ca == nullptr) != (cb == nullptr)) return false;
    if (ca != nullptr && !SameShape(*ca, *cb)) return false;
  }
  return true;
}

// A fixed-seed generator of our own, the same numbers everywhere.
class TTestRandom {
 public:
  explicit TTestRandom(std::uint32_t seed) : FState(seed) {}
  std::uint32_t Next() {
    FState = FState * 1664525u + 1013904223u;
    return FState >> 8;
  }

 private:
  std::uint32_t FState;
};

// Pictures for the quantizer tests.

inline TBitmap MakePicture(std::int32_t width, std::int32_t height, TRGBTriple fill) {
  TBitmap picture;
  picture.SetPixelFormat(TPixelFormat::pf24bit);
  picture.SetSize(width, height);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) picture.SetPixel(x, y, fill);
  }
  return picture;
}

// A figure of a few dozen colours with a dark anti-aliased outline on lime, like the character
// pictures the reduction is made for.
inline TBitmap MakeFigure(std::int32_t size) {
  TBitmap picture = MakePicture(size, size, kLime);
  const TRGBTriple bands[] = {Rgb(90, 60, 40), Rgb(250, 220, 200), Rgb(200, 40, 60),
                              Rgb(40, 50, 140)};
  const TRGBTriple outline = Rgb(30, 20, 25);
  const std::int64_t rx = size * 2 / 5, ry = size * 9 / 20, c = size / 2;
  for (std::int32_t y = 0; y < size; ++y) {
    for (std::int32_t x = 0; x < size; ++x) {
      const std::int64_t dx = x - c, dy = y - c;
      // 0 at the centre, rx²·ry² on the ellipse.
      const std::int64_t f = dx * dx * ry * ry + dy * dy * rx * rx;
      const std::int64_t edge = rx * rx * ry * ry;
      const std::int64_t ring = edge / 8;
      if (f > edge + ring) continue;
      TRGBTriple inside = bands[(y * 4 / size) % 4];
      const int shade = static_cast<int>((x * 6) / size);  // six shading steps across
      inside.rgbtRed = static_cast<std::uint8_t>(inside.rgbtRed * (10 - shade) / 10);
      inside.rgbtGreen = static_cast<std::uint8_t>(inside.rgbtGreen * (10 - shade) / 10);
      inside.rgbtBlue = static_cast<std::uint8_t>(inside.rgbtBlue * (10 - shade) / 10);
      // Four blend steps from the inside to the outline and from the outline to lime.
      const std::int64_t t = (f - (edge - ring)) * 4 / ring;  // -∞..0 inside, 0..8 on the ring
      TRGBTriple from = inside, to = outline;
      std::int64_t w = t;
      if (t >= 4) {
        from = outline;
        to = kLime;
        w = t - 4;
      }
      if (w < 0) w = 0;
      auto mix = [&](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>((a * (4 - w) + b * w) / 4);
      };
      picture.SetPixel(
          x, y,
          TRGBTriple{mix(from.rgbtBlue, to.rgbtBlue), mix(from.rgbtGreen, to.rgbtGreen),
                     mix(from.rgbtRed, to.rgbtRed)});
    }
  }
  return picture;
}

// Many colours in short runs: at 400 × 300, enough distinct colours to reach the node cap.
inline TBitmap MakeNoise(std::int32_t width, std::int32_t height, std::uint32_t seed = 99) {
  TBitmap picture = MakePicture(width, height, kBlack);
  TTestRandom random(seed);
  TRGBTriple colour = kBlack;
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint32_t v = random.Next();
      if (v % 3 != 0) colour = Rgb(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
      picture.SetPixel(x, y, colour);
    }
  }
  return picture;
}

// Adds the picture's pixels one by one, row after row.
inline void AddPicture(TOctree& tree, const TBitmap& picture) {
  for (std::int32_t y = 0; y < picture.Height(); ++y) {
    for (std::int32_t x = 0; x < picture.Width(); ++x) tree.AddColor(picture.Pixel(x, y));
  }
}

}  // namespace popuran::test
