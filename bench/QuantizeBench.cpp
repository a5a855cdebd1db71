// Colour reduction of a character-sized picture and of a large many-coloured one, and the
// octree's merging by its shortcuts against the loops of trim walks they stand for.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "quantize/Octree.h"
#include "quantize/QuantizeBitmap.h"

namespace popuran {
namespace {

TRGBTriple Rgb(int red, int green, int blue) {
  return TRGBTriple{static_cast<std::uint8_t>(blue), static_cast<std::uint8_t>(green),
                    static_cast<std::uint8_t>(red)};
}

TBitmap MakeBlank(std::int32_t width, std::int32_t height) {
  TBitmap picture;
  picture.SetPixelFormat(TPixelFormat::pf24bit);
  picture.SetSize(width, height);
  return picture;
}

// A figure in a few dozen colours (four bands in three shades) with a dark outline blended over
// four steps into the figure and into the lime background.
TBitmap MakeCharacterPicture(std::int32_t size) {
  TBitmap picture = MakeBlank(size, size);
  const TRGBTriple bands[] = {Rgb(90, 60, 40), Rgb(250, 220, 200), Rgb(200, 40, 60),
                              Rgb(40, 50, 140)};
  const TRGBTriple outline = Rgb(30, 20, 25);
  const std::int64_t rx = size * 2 / 5, ry = size * 9 / 20, c = size / 2;
  const std::int64_t edge = rx * rx * ry * ry, ring = edge / 8;
  for (std::int32_t y = 0; y < size; ++y) {
    for (std::int32_t x = 0; x < size; ++x) {
      const std::int64_t dx = x - c, dy = y - c;
      const std::int64_t f = dx * dx * ry * ry + dy * dy * rx * rx;
      if (f > edge + ring) {
        picture.SetPixel(x, y, kLime);
        continue;
      }
      TRGBTriple inside = bands[(y * 4 / size) % 4];
      const int shade = static_cast<int>(x * 3 / size);
      inside.rgbtRed = static_cast<std::uint8_t>(inside.rgbtRed * (10 - shade) / 10);
      inside.rgbtGreen = static_cast<std::uint8_t>(inside.rgbtGreen * (10 - shade) / 10);
      inside.rgbtBlue = static_cast<std::uint8_t>(inside.rgbtBlue * (10 - shade) / 10);
      const std::int64_t t = (f - (edge - ring)) * 4 / ring;
      TRGBTriple from = inside, to = outline;
      std::int64_t w = t < 0 ? 0 : t;
      if (t >= 4) {
        from = outline;
        to = kLime;
        w = t - 4;
      }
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

// Smooth gradients over the whole cube with a little fixed-seed noise: nearly every pixel a
// colour of its own.
TBitmap MakeManyColouredPicture(std::int32_t size) {
  TBitmap picture = MakeBlank(size, size);
  std::uint32_t state = 2024;
  for (std::int32_t y = 0; y < size; ++y) {
    for (std::int32_t x = 0; x < size; ++x) {
      state = state * 1664525u + 1013904223u;
      const int noise = static_cast<int>((state >> 24) & 15);
      picture.SetPixel(
          x, y,
          Rgb((x * 255 / (size - 1) + noise) & 255, (y * 255 / (size - 1) + noise) & 255,
              ((x + y) * 255 / (2 * size - 2) ^ noise) & 255));
    }
  }
  return picture;
}

// Every pixel a colour drawn at random: the collection reaches the node cap again and again.
TBitmap MakeNoisePicture(std::int32_t size) {
  TBitmap picture = MakeBlank(size, size);
  std::uint32_t state = 7;
  for (std::int32_t y = 0; y < size; ++y) {
    for (std::int32_t x = 0; x < size; ++x) {
      state = state * 1664525u + 1013904223u;
      const std::uint32_t v = state >> 8;
      picture.SetPixel(x, y, Rgb(v & 255, (v >> 8) & 255, (v >> 16) & 255));
    }
  }
  return picture;
}

void BM_QuantizeCharacter200(benchmark::State& state) {
  const TBitmap picture = MakeCharacterPicture(200);
  for (auto _ : state) benchmark::DoNotOptimize(QuantizeBitmap(picture, 256));
}
BENCHMARK(BM_QuantizeCharacter200)->Unit(benchmark::kMicrosecond);

void BM_QuantizeManyColoured1024(benchmark::State& state) {
  const TBitmap picture = MakeManyColouredPicture(1024);
  for (auto _ : state) benchmark::DoNotOptimize(QuantizeBitmap(picture, 256));
}
BENCHMARK(BM_QuantizeManyColoured1024)->Unit(benchmark::kMillisecond);

// The picture's colours in a tree, one add per pixel (the bitmap reduction's runs end in the same
// tree).
std::unique_ptr<TOctree> TreeOf(const TBitmap& picture) {
  auto tree = std::make_unique<TOctree>();
  for (std::int32_t y = 0; y < picture.Height(); ++y) {
    for (std::int32_t x = 0; x < picture.Width(); ++x) tree->AddColor(picture.Pixel(x, y));
  }
  return tree;
}

// Times only the reduction of a freshly collected tree to state.range(0) colours; making and
// freeing the tree is left out. The making is what takes long, so the benchmarks below run a
// fixed number of iterations instead of letting the library pick one from the timed part.
void TimeReduction(benchmark::State& state, const TBitmap& picture,
                   void (TOctree::*reduce)(std::int32_t)) {
  const auto maxColors = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<TOctree> tree = TreeOf(picture);
    state.ResumeTiming();
    ((*tree).*reduce)(maxColors);
    state.PauseTiming();
    tree.reset();
    state.ResumeTiming();
  }
}

// The picture has fewer than 256 leaves: at 256 colours neither form merges anything.
void BM_ReduceCharacter200(benchmark::State& state, void (TOctree::*reduce)(std::int32_t)) {
  TimeReduction(state, MakeCharacterPicture(200), reduce);
}
BENCHMARK_CAPTURE(BM_ReduceCharacter200, Shortcut, &TOctree::Reduce)
    ->Arg(256)
    ->Arg(16)
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReduceCharacter200, TrimWalks, &TOctree::ReduceByTrimWalks)
    ->Arg(256)
    ->Arg(16)
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);

void BM_ReduceManyColoured1024(benchmark::State& state, void (TOctree::*reduce)(std::int32_t)) {
  TimeReduction(state, MakeManyColouredPicture(1024), reduce);
}
BENCHMARK_CAPTURE(BM_ReduceManyColoured1024, Shortcut, &TOctree::Reduce)
    ->Arg(256)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReduceManyColoured1024, TrimWalks, &TOctree::ReduceByTrimWalks)
    ->Arg(256)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// The tree of the noise is at the node cap, about 100000 nodes.
void BM_ReduceNoise1024(benchmark::State& state, void (TOctree::*reduce)(std::int32_t)) {
  TimeReduction(state, MakeNoisePicture(1024), reduce);
}
BENCHMARK_CAPTURE(BM_ReduceNoise1024, Shortcut, &TOctree::Reduce)
    ->Arg(256)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReduceNoise1024, TrimWalks, &TOctree::ReduceByTrimWalks)
    ->Arg(256)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// The nodes that one add of the colour would make: none when its path ends at a leaf.
std::int32_t NodesMadeByAdding(const TOctree& tree, const TRGBTriple& colour) {
  const TOctreeNode* node = tree.Root();
  std::int32_t depth = 0;
  while (!node->IsLeaf()) {
    const TOctreeNode* child = node->Child(OctantOf(colour, static_cast<std::uint8_t>(depth)));
    if (child == nullptr) return 6 - depth;
    node = child;
    ++depth;
  }
  return 0;
}

// The collection of the noise with every node-cap trim made by the given method. The tree trims
// itself with its shortcut only after an add has passed the cap, so each trim here is made just
// before such an add instead; both methods then trim the same trees.
void BM_CollectNoise1024(benchmark::State& state, void (TOctree::*trim)(std::int32_t)) {
  const TBitmap picture = MakeNoisePicture(1024);
  std::int64_t trims = 0;
  for (auto _ : state) {
    TOctree tree;
    trims = 0;
    for (std::int32_t y = 0; y < picture.Height(); ++y) {
      for (std::int32_t x = 0; x < picture.Width(); ++x) {
        const TRGBTriple colour = picture.Pixel(x, y);
        if (tree.NodeCount() + NodesMadeByAdding(tree, colour) > TOctree::kMaxNodes) {
          (tree.*trim)(TOctree::kTrimNodes);
          ++trims;
        }
        tree.AddColor(colour);
      }
    }
    benchmark::DoNotOptimize(tree.NodeCount());
  }
  state.counters["trims"] = static_cast<double>(trims);
}
BENCHMARK_CAPTURE(BM_CollectNoise1024, Shortcut, &TOctree::TrimToNodes)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CollectNoise1024, TrimWalks, &TOctree::TrimToNodesByTrimWalks)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace popuran
