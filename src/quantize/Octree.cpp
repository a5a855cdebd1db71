#include "quantize/Octree.h"

#include <algorithm>
#include <vector>

namespace popuran {

namespace {
// Level of the nodes whose children sit at depth 6, the last level with a bit to look at.
constexpr std::uint8_t kLastSplitLevel = 5;
constexpr std::size_t kPaletteRoom = 256;
}  // namespace

// ---------------------------------------------------------------------------------------------
// TOctreeNode

TOctreeNode::TOctreeNode(TOctree* owner, TOctreeNode* parent) : FOwner(owner), FParent(parent) {
  ++FOwner->FNodeCount;
  if (FParent != nullptr) ++FParent->FChildCount;
}

TOctreeNode::~TOctreeNode() {
  --FOwner->FNodeCount;
  if (FIsLeaf) --FOwner->FLeafCount;
  if (FParent != nullptr) {
    --FParent->FChildCount;
    if (FIsLeaf) --FParent->FLeafChildCount;
  }
  // Slot 0 first; each child takes itself out of this node's counts.
  for (auto& child : FChildren) child.reset();
}

void TOctreeNode::AddColor(std::uint8_t level, const TRGBTriple& colour) {
  // Walks down instead of recursing: the same nodes are counted in the same order.
  TOctreeNode* node = this;
  std::uint8_t nodeLevel = level;
  std::unique_ptr<TOctreeNode>* firstMade = nullptr;
  try {
    for (;;) {
      node->Count(colour, 1);
      if (node->FIsLeaf) return;
      std::unique_ptr<TOctreeNode>& slot = node->FChildren[OctantOf(colour, nodeLevel)];
      if (!slot) {
        slot = std::make_unique<TOctreeNode>(node->FOwner, node);
        if (firstMade == nullptr) firstMade = &slot;
        // Below the last split there is no bit left to split on; ">=" also keeps a caller
        // that starts too deep from growing an endless chain.
        if (nodeLevel >= kLastSplitLevel) slot->MakeLeaf();
      }
      node = slot.get();
      ++nodeLevel;
    }
  } catch (...) {
    // Out of memory while making a node: take the colour back out of the nodes that were
    // there before and drop the new ones, so the tree is as it was before this add.
    TOctreeNode* undo = this;
    std::uint8_t undoLevel = level;
    for (;;) {
      undo->Count(colour, -1);
      if (undo == node) break;
      std::unique_ptr<TOctreeNode>& next = undo->FChildren[OctantOf(colour, undoLevel)];
      if (&next == firstMade) break;
      undo = next.get();
      ++undoLevel;
    }
    if (firstMade != nullptr) firstMade->reset();
    throw;
  }
}

void TOctreeNode::Count(const TRGBTriple& colour, TOctreeCount pixels) {
  FPixelCount += pixels;
  FRedSum += pixels * colour.rgbtRed;
  FGreenSum += pixels * colour.rgbtGreen;
  FBlueSum += pixels * colour.rgbtBlue;
}

std::int32_t TOctreeNode::GetColorIndex(std::uint8_t level, const TRGBTriple& colour) const {
  const TOctreeNode* node = this;
  while (!node->FIsLeaf) {
    const TOctreeNode* child = node->FChildren[OctantOf(colour, level)].get();
    // Only a colour that was never added can meet an empty slot.
    if (child == nullptr) return node->FColorIndex;
    node = child;
    ++level;
  }
  return node->FColorIndex;
}

void TOctreeNode::Accept(TOctreeNodeVisitor& visitor) {
  for (auto& child : FChildren) {
    if (child) child->Accept(visitor);
  }
  visitor.Visit(*this);
}

void TOctreeNode::MakeLeaf() {
  if (FIsLeaf) return;
  FIsLeaf = true;
  ++FOwner->FLeafCount;
  if (FParent != nullptr) ++FParent->FLeafChildCount;
}

TPaletteEntry TOctreeNode::GetAverageColor() const {
  if (FPixelCount <= 0) return TPaletteEntry{0, 0, 0, 0};
  // Sums of components 0 to 255 over FPixelCount pixels: each mean is 0 to 255.
  return TPaletteEntry{static_cast<std::uint8_t>(FRedSum / FPixelCount),
                       static_cast<std::uint8_t>(FGreenSum / FPixelCount),
                       static_cast<std::uint8_t>(FBlueSum / FPixelCount), 0};
}

// ---------------------------------------------------------------------------------------------
// Visitors

void TColorIndexVisitor::Visit(TOctreeNode& node) {
  if (!node.FIsLeaf) return;
  node.FColorIndex = node.FOwner->FNextIndex;
  ++node.FOwner->FNextIndex;
}

void TTrimNodeVisitor::Visit(TOctreeNode& node) {
  if (!node.IsFork() || node.FPixelCount > node.FOwner->FMinPixels) return;
  // The node keeps its count and sums, so as a leaf it stands for all its former leaves.
  for (auto& child : node.FChildren) child.reset();
  node.MakeLeaf();
}

void TGetMinForkPixels::Visit(TOctreeNode& node) {
  if (!node.IsFork()) return;
  TOctree& owner = *node.Owner();
  owner.FMinPixels = std::min(owner.FMinPixels, node.PixelCount());
}

void TCountSmallForkNodes::Visit(TOctreeNode& node) {
  if (node.IsLeaf()) return;
  TOctree& owner = *node.Owner();
  const TOctreeCount count = node.PixelCount();
  if (count <= owner.FMinPixels + 2) owner.FSmallForks2 += count - 1;
  if (count <= owner.FMinPixels + 4) owner.FSmallForks4 += count - 1;
  if (count <= owner.FMinPixels + 8) owner.FSmallForks8 += count - 1;
}

void TGetColorEntry::Visit(TOctreeNode& node) {
  if (!node.IsLeaf()) return;
  TOctree& owner = *node.Owner();
  // The record has room for 256 entries; leaves beyond that are counted but not written.
  if (owner.FNextIndex >= 0 && static_cast<std::size_t>(owner.FNextIndex) < kPaletteRoom) {
    owner.FLogPalette.palPalEntry[static_cast<std::size_t>(owner.FNextIndex)] =
        node.GetAverageColor();
  }
  ++owner.FNextIndex;
}

// ---------------------------------------------------------------------------------------------
// TOctree

TOctree::TOctree() {
  // Made here, not in the member list, so that it counts into the already set counts.
  FRoot = std::make_unique<TOctreeNode>(this, nullptr);
}

TOctree::~TOctree() {
  FRoot.reset();
}

void TOctree::AddColor(const TRGBTriple& colour) {
  FRoot->AddColor(0, colour);
  // Memory during collection is capped; merging the thinnest forks first keeps the most
  // populated colours apart.
  if (FNodeCount > kMaxNodes) TrimToNodes(kTrimNodes);
}

void TOctree::AddColors(const TRGBTriple& colour, TOctreeCount count) {
  if (count <= 0) return;
  AddColor(colour);
  const TOctreeCount more = count - 1;
  if (more == 0) return;
  // After one add the colour's path exists down to a leaf (a trim only turns nodes on it into
  // leaves), so the other adds make no node and cannot trigger a trim: they only count.
  TOctreeNode* node = FRoot.get();
  std::uint8_t level = 0;
  for (;;) {
    node->Count(colour, more);
    if (node->FIsLeaf) return;
    node = node->FChildren[OctantOf(colour, level)].get();
    ++level;
  }
}

void TOctree::TrimForks(TOctreeCount minPixels) {
  FMinPixels = minPixels;
  TTrimNodeVisitor trim;
  FRoot->Accept(trim);
}

void TOctree::FindMinForkPixels() {
  FMinPixels = kNoFork;
  TGetMinForkPixels visitor;
  FRoot->Accept(visitor);
}

void TOctree::CountSmallForkNodes() {
  FSmallForks2 = 0;
  FSmallForks4 = 0;
  FSmallForks8 = 0;
  TCountSmallForkNodes visitor;
  FRoot->Accept(visitor);
}

void TOctree::NumberLeaves() {
  FNextIndex = 0;
  TColorIndexVisitor numbering;
  FRoot->Accept(numbering);
}

namespace {

// What trim walks will do, worked out from the inner nodes alone.
//
// A trim walk with threshold t merges every inner node of at most t pixels, whole subtrees at
// once: such a node's inner descendants have no more pixels, are visited first and are merged
// first, so it is a fork when its turn comes. After walks with rising thresholds the tree is
// therefore the tree from before them with every inner node of at most the last threshold
// merged. Merging all inner nodes up to t removes the sum of their child counts from the node
// count and the sum of their child counts less one from the leaf count; the smallest fork left
// has as many pixels as the smallest inner node left (every inner node has a fork below it
// with no more pixels). So each walk's outcome follows from the inner nodes sorted by pixel
// count, and only the last walk needs to be made.
//
// Why Reduce and TrimToNodes go by this plan rather than make the walks of ReduceByTrimWalks and
// TrimToNodesByTrimWalks: a pass of the reduction walks the whole tree three times, and the
// node cap's trim walks it once for every threshold from 1 up, each time it trims; the plan
// gathers and sorts the inner nodes once and leaves one trim walk to make. bench_quantize (CPU
// time, medians of 5, -O2): reducing to 256 colours the tree of a 1024 x 1024 gradient picture
// takes 2.1 ms instead of 98 ms, that of 1024 x 1024 random colours (at the node cap) 8.0 ms
// instead of 96 ms; collecting the random colours, 15 node-cap trims, 161 ms instead of 307 ms. The
// 200 x 200 character picture has fewer than 256 leaves and needs no pass (about 2.5 us either
// way); reduced to 16 colours it takes 19 us instead of 129 us.
class TMergePlan {
 public:
  explicit TMergePlan(const TOctreeNode& root) {
    Gather(root);
    std::sort(FNodes.begin(), FNodes.end(),
              [](const TInner& a, const TInner& b) { return a.pixels < b.pixels; });
    FNodesRemoved.reserve(FNodes.size() + 1);
    FLeavesRemoved.reserve(FNodes.size() + 1);
    FPixelsLessOne.reserve(FNodes.size() + 1);
    FNodesRemoved.push_back(0);
    FLeavesRemoved.push_back(0);
    FPixelsLessOne.push_back(0);
    for (const TInner& node : FNodes) {
      FNodesRemoved.push_back(FNodesRemoved.back() + node.children);
      FLeavesRemoved.push_back(FLeavesRemoved.back() + node.children - 1);
      FPixelsLessOne.push_back(FPixelsLessOne.back() + node.pixels - 1);
    }
  }

  // Nodes and leaves that merging every inner node of at most t pixels takes away.
  TOctreeCount NodesRemoved(TOctreeCount t) const { return FNodesRemoved[Upto(t)]; }
  TOctreeCount LeavesRemoved(TOctreeCount t) const { return FLeavesRemoved[Upto(t)]; }
  // The pixel count of the smallest inner node above t, TOctree::kNoFork when there is none.
  TOctreeCount SmallestAbove(TOctreeCount t) const {
    const std::size_t i = Upto(t);
    return i < FNodes.size() ? FNodes[i].pixels : TOctree::kNoFork;
  }
  // The sum of pixel counts less one over the inner nodes of more than low and at most high
  // pixels.
  TOctreeCount PixelsLessOne(TOctreeCount low, TOctreeCount high) const {
    return high <= low ? 0 : FPixelsLessOne[Upto(high)] - FPixelsLessOne[Upto(low)];
  }

 private:
  struct TInner {
    TOctreeCount pixels;
    TOctreeCount children;
  };

  void Gather(const TOctreeNode& node) {
    if (node.IsLeaf()) return;
    FNodes.push_back(TInner{node.PixelCount(), node.ChildCount()});
    for (int i = 0; i < 8; ++i) {
      const TOctreeNode* child = node.Child(i);
      if (child != nullptr && !child->IsLeaf()) Gather(*child);
    }
  }

  // How many inner nodes have at most t pixels.
  std::size_t Upto(TOctreeCount t) const {
    const auto end = std::upper_bound(
        FNodes.begin(), FNodes.end(), t,
        [](TOctreeCount value, const TInner& node) { return value < node.pixels; });
    return static_cast<std::size_t>(end - FNodes.begin());
  }

  std::vector<TInner> FNodes;
  std::vector<TOctreeCount> FNodesRemoved;
  std::vector<TOctreeCount> FLeavesRemoved;
  std::vector<TOctreeCount> FPixelsLessOne;
};

}  // namespace

void TOctree::TrimToNodes(std::int32_t maxNodes) {
  // The walks with thresholds 1, 2, 3, ... change nothing between two inner nodes' pixel
  // counts, so the first threshold that is enough is 1 or such a count.
  const TMergePlan plan(*FRoot);
  TOctreeCount threshold = 1;
  while (FNodeCount - plan.NodesRemoved(threshold) > maxNodes) {
    const TOctreeCount next = plan.SmallestAbove(threshold);
    if (next == kNoFork) break;  // everything is merged into the root
    threshold = next;
  }
  TrimForks(threshold);
  FMinPixels = threshold + 1;
}

void TOctree::Reduce(std::int32_t maxColors) {
  FMinPixels = 1;
  // The passes of ReduceByTrimWalks, each a trim walk, FindMinForkPixels and
  // CountSmallForkNodes, worked out on the plan; then the last pass's trim walk is made on the
  // tree. A root that is a leaf cannot shrink further; stopping there keeps a limit below 1
  // from looping for ever.
  if (FLeafCount > maxColors && !FRoot->IsLeaf()) {
    const TMergePlan plan(*FRoot);
    const TOctreeCount rootPixels = FRoot->PixelCount();
    TOctreeCount threshold = FMinPixels;
    TOctreeCount lastWalk = 0;
    for (;;) {
      lastWalk = threshold;
      const TOctreeCount nodes = FNodeCount - plan.NodesRemoved(threshold);
      const TOctreeCount leaves = FLeafCount - plan.LeavesRemoved(threshold);
      const TOctreeCount minFork = plan.SmallestAbove(threshold);
      FSmallForks2 = plan.PixelsLessOne(threshold, minFork + 2);
      FSmallForks4 = plan.PixelsLessOne(threshold, minFork + 4);
      FSmallForks8 = plan.PixelsLessOne(threshold, minFork + 8);
      // Merging removes nodes, not only leaves, so the excess is measured in nodes.
      const TOctreeCount excess = nodes - maxColors;
      if (excess > FSmallForks8) {
        threshold = minFork + 8;
      } else if (excess > FSmallForks4) {
        threshold = minFork + 4;
      } else if (excess > FSmallForks2) {
        threshold = minFork + 2;
      } else {
        threshold = minFork;
      }
      if (leaves <= maxColors || rootPixels <= lastWalk) break;
    }
    TrimForks(lastWalk);
    FMinPixels = threshold;
  }
  NumberLeaves();
}

void TOctree::TrimToNodesByTrimWalks(std::int32_t maxNodes) {
  TOctreeCount threshold = 1;
  do {
    TrimForks(threshold);
    ++threshold;
  } while (FNodeCount > maxNodes && !FRoot->IsLeaf());
  FMinPixels = threshold;
}

void TOctree::ReduceByTrimWalks(std::int32_t maxColors) {
  TOctreeCount threshold = 1;
  while (FLeafCount > maxColors && !FRoot->IsLeaf()) {
    TrimForks(threshold);
    FindMinForkPixels();
    CountSmallForkNodes();
    const TOctreeCount excess = FNodeCount - maxColors;
    if (excess > FSmallForks8) {
      threshold = FMinPixels + 8;
    } else if (excess > FSmallForks4) {
      threshold = FMinPixels + 4;
    } else if (excess > FSmallForks2) {
      threshold = FMinPixels + 2;
    } else {
      threshold = FMinPixels;
    }
  }
  FMinPixels = threshold;
  NumberLeaves();
}

TPalette TOctree::GetPalette() {
  FNextIndex = 0;
  FLogPalette.palVersion = 0x300;
  FLogPalette.palNumEntries = static_cast<std::uint16_t>(FLeafCount);
  TGetColorEntry visitor;
  FRoot->Accept(visitor);
  const std::size_t entries =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(FLeafCount, 0)), kPaletteRoom);
  return TPalette(FLogPalette.palPalEntry.begin(),
                  FLogPalette.palPalEntry.begin() + static_cast<std::ptrdiff_t>(entries));
}

std::int32_t TOctree::GetColorIndex(const TRGBTriple& colour) const {
  return FRoot->GetColorIndex(0, colour);
}

}  // namespace popuran
