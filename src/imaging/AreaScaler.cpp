#include "imaging/AreaScaler.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "platform/Error.h"

namespace popuran {

namespace {

// The taps of one axis. Destination position j takes Stride consecutive source positions from
// First[j] on, weighted by Weight[j · Stride + t]; the positions it does not overlap have weight 0.
// On a common axis of length from · to, source position i spans [i · to, (i + 1) · to) and
// destination position j spans [j · from, (j + 1) · from); the overlaps of one destination
// position sum to from. Every destination position has the same number of taps, so the loops
// over them run the same way every time.
struct TAxisTaps {
  std::vector<std::int32_t> First;
  std::vector<std::uint32_t> Weight;
  std::size_t Stride = 0;
};

TAxisTaps AxisTaps(std::int64_t from, std::int64_t to) {
  TAxisTaps taps;
  // A destination position is from units long and meets at most from / to + 2 source positions,
  // and there are only from of them.
  const std::int64_t stride = std::min(from, from / to + 2);
  taps.Stride = static_cast<std::size_t>(stride);
  taps.First.assign(static_cast<std::size_t>(to), 0);
  taps.Weight.assign(taps.Stride * static_cast<std::size_t>(to), 0);
  for (std::int64_t j = 0; j < to; ++j) {
    const std::int64_t start = j * from;
    const std::int64_t end = start + from;
    const std::int64_t firstMet = start / to;
    // The window of stride positions starts at the first one met, moved back where it would
    // reach past the last source position.
    const std::int64_t first = std::min(firstMet, from - stride);
    const auto jj = static_cast<std::size_t>(j);
    taps.First[jj] = static_cast<std::int32_t>(first);
    for (std::int64_t i = firstMet; i < from && i * to < end; ++i) {
      const std::int64_t overlap = std::min((i + 1) * to, end) - std::max(i * to, start);
      // Overlaps are at most min(from, to) units, so they fit 32 bits.
      if (overlap > 0) {
        taps.Weight[jj * taps.Stride + static_cast<std::size_t>(i - first)] =
            static_cast<std::uint32_t>(overlap);
      }
    }
  }
  return taps;
}

// Reduces one source row horizontally for the destination columns [begin, end): three sums per
// destination column, each at most (source width) · 255 < 2^24.
template <std::size_t kStride>
void ReduceRow(const std::uint8_t* in, const TAxisTaps& columns, std::size_t begin, std::size_t end,
               std::uint32_t* out) {
  const std::size_t stride = kStride != 0 ? kStride : columns.Stride;
  for (std::size_t j = begin; j < end; ++j) {
    const std::uint8_t* p = in + 3 * static_cast<std::size_t>(columns.First[j]);
    const std::uint32_t* w = columns.Weight.data() + j * stride;
    std::uint32_t b = 0, g = 0, r = 0;
#pragma GCC unroll 4
    for (std::size_t t = 0; t < stride; ++t, p += 3) {
      b += w[t] * p[0];
      g += w[t] * p[1];
      r += w[t] * p[2];
    }
    out[3 * j] = b;
    out[3 * j + 1] = g;
    out[3 * j + 2] = r;
  }
}

// The horizontal reduction for the axis's number of taps; the common small ones get loops of a
// fixed length.
void ReduceRow(const std::uint8_t* in, const TAxisTaps& columns, std::size_t begin, std::size_t end,
               std::uint32_t* out) {
  switch (columns.Stride) {
    case 2:
      return ReduceRow<2>(in, columns, begin, end, out);
    case 3:
      return ReduceRow<3>(in, columns, begin, end, out);
    case 4:
      return ReduceRow<4>(in, columns, begin, end, out);
    case 5:
      return ReduceRow<5>(in, columns, begin, end, out);
    case 6:
      return ReduceRow<6>(in, columns, begin, end, out);
    case 7:
      return ReduceRow<7>(in, columns, begin, end, out);
    case 8:
      return ReduceRow<8>(in, columns, begin, end, out);
    default:
      return ReduceRow<0>(in, columns, begin, end, out);
  }
}

// The rounded mean (sum + area / 2) / area of a destination value, without a division per value.
class TRoundedMean {
 public:
  explicit TRoundedMean(std::uint64_t area) : FArea(area), FHalf(area / 2) {
    // With k = 31 + ⌈log2 area⌉ and m = ⌈2^k / area⌉, ⌊n · m / 2^k⌋ = ⌊n / area⌋ for every
    // n < 2^31: m overshoots 2^k / area by less than 1, so n · m / 2^k overshoots n / area by less
    // than 2^31 / 2^k ≤ 1 / area, which never reaches the next whole number. m < 2^32 + 1 and
    // n < 2^31, so the product fits 64 bits.
    unsigned log2 = 0;
    while ((std::uint64_t{1} << log2) < area) ++log2;
    FShift = 31 + log2;
    if (FShift < 64) FMagic = ((std::uint64_t{1} << FShift) + area - 1) / area;
  }

  // True when every sum of the picture, plus half the area, is below 2^31; then the sums fit
  // 32 bits and Of32 applies.
  bool Fits32(std::uint64_t largestSum) const {
    return FShift < 64 && largestSum + FHalf < (std::uint64_t{1} << 31);
  }
  std::uint8_t Of32(std::uint32_t sum) const {
    return static_cast<std::uint8_t>(((sum + FHalf) * FMagic) >> FShift);
  }
  std::uint8_t Of64(std::uint64_t sum) const {
    return static_cast<std::uint8_t>((sum + FHalf) / FArea);
  }

 private:
  std::uint64_t FArea;
  std::uint64_t FHalf;
  std::uint64_t FMagic = 0;
  unsigned FShift = 64;
};

// One destination row: the weighted sum of its source rows' reduced values, then the mean.
template <typename TSum, std::size_t kTaps>
void CombineRows(const std::uint32_t* const* reduced, const std::uint32_t* weights,
                 std::size_t taps, std::size_t values, const TRoundedMean& mean,
                 std::uint8_t* out) {
  const std::size_t n = kTaps != 0 ? kTaps : taps;
  for (std::size_t k = 0; k < values; ++k) {
    TSum sum = 0;
#pragma GCC unroll 4
    for (std::size_t t = 0; t < n; ++t) sum += static_cast<TSum>(weights[t]) * reduced[t][k];
    if constexpr (sizeof(TSum) == 4) {
      out[k] = mean.Of32(sum);
    } else {
      out[k] = mean.Of64(sum);
    }
  }
}

}  // namespace

// The vertical half of the scaler. The reduced source rows are kept in a ring of as many rows as
// a destination row has taps; neighbouring destination rows share the source rows on their
// border, so each source row is reduced once. A destination row is finished as soon as the last
// source row of its window has come.
struct TAreaScaler::TState {
  TAxisTaps Columns;
  TAxisTaps Rows;
  TRoundedMean Mean;
  bool Sums64;
  std::size_t Values;
  std::vector<std::uint32_t> Ring;
  std::vector<const std::uint32_t*> Reduced;
  std::int32_t SourceHeight;
  std::int32_t NextRow = 0;
  std::size_t NextDestination = 0;
  TBitmap Result;

  TState(std::int64_t sw, std::int64_t sh, std::int32_t width, std::int32_t height)
      : Columns(AxisTaps(sw, width)),
        Rows(AxisTaps(sh, height)),
        // Sums stay exact: at most 65535 · 65535 · 255 per channel, well inside 64 bits; a
        // picture of up to about 2900 × 2900 pixels keeps them within 32 bits.
        Mean(static_cast<std::uint64_t>(sw * sh)),
        Sums64(!Mean.Fits32(static_cast<std::uint64_t>(sw * sh) * 255)),
        Values(Columns.First.size() * 3),
        Ring(Rows.Stride * Values, 0),
        Reduced(Rows.Stride),
        SourceHeight(static_cast<std::int32_t>(sh)) {
    Result.SetPixelFormat(TPixelFormat::pf24bit);
    Result.SetSize(width, height);
  }

  template <typename TSum>
  void Combine(std::size_t l) {
    const std::size_t taps = Rows.Stride;
    const std::uint32_t* weights = Rows.Weight.data() + l * taps;
    std::uint8_t* out = Result.ScanLine(static_cast<std::int32_t>(l));
    const auto combine = [&]<std::size_t kTaps>() {
      CombineRows<TSum, kTaps>(Reduced.data(), weights, taps, Values, Mean, out);
    };
    switch (taps) {
      case 2:
        return combine.template operator()<2>();
      case 3:
        return combine.template operator()<3>();
      case 4:
        return combine.template operator()<4>();
      case 5:
        return combine.template operator()<5>();
      case 6:
        return combine.template operator()<6>();
      case 7:
        return combine.template operator()<7>();
      case 8:
        return combine.template operator()<8>();
      default:
        return combine.template operator()<0>();
    }
  }

  // Takes the next source row, reduced by reduce into its slot of the ring, and finishes every
  // destination row whose window ends with it.
  template <typename TReduce>
  void Push(TReduce reduce) {
    POPURAN_ASSERT(NextRow < SourceHeight);
    const std::size_t taps = Rows.Stride;
    const auto slotOf = [taps](std::int64_t sourceRow) {
      return static_cast<std::size_t>(sourceRow) % taps;
    };
    reduce(Ring.data() + slotOf(NextRow) * Values);
    // Every window lies inside the source and is taps rows long, so the rows of a window that
    // ends here are the last taps rows, all still in the ring.
    while (NextDestination < Rows.First.size() &&
           Rows.First[NextDestination] + static_cast<std::int64_t>(taps) - 1 <= NextRow) {
      for (std::size_t t = 0; t < taps; ++t) {
        Reduced[t] = Ring.data() +
                     slotOf(Rows.First[NextDestination] + static_cast<std::int64_t>(t)) * Values;
      }
      if (Sums64) {
        Combine<std::uint64_t>(NextDestination);
      } else {
        Combine<std::uint32_t>(NextDestination);
      }
      ++NextDestination;
    }
    ++NextRow;
  }
};

TAreaScaler::TAreaScaler(std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t width,
                         std::int32_t height) {
  POPURAN_ASSERT(sourceWidth > 0 && sourceHeight > 0 && width > 0 && height > 0);
  FState = std::make_unique<TState>(sourceWidth, sourceHeight, width, height);
}

TAreaScaler::~TAreaScaler() = default;

void TAreaScaler::PushRow(const std::uint8_t* row) {
  FState->Push([&](std::uint32_t* reduced) {
    ReduceRow(row, FState->Columns, 0, FState->Columns.First.size(), reduced);
  });
}

void TAreaScaler::PushRow(const std::uint8_t* row, std::int32_t first, std::int32_t last) {
  const TAxisTaps& columns = FState->Columns;
  const auto stride = static_cast<std::int32_t>(columns.Stride);
  // The destination columns whose taps meet [first, last); the others add up only black. The
  // windows' starts never decrease from one column to the next.
  const auto begin = static_cast<std::size_t>(
      std::partition_point(columns.First.begin(), columns.First.end(),
                           [&](std::int32_t start) { return start + stride <= first; }) -
      columns.First.begin());
  const auto end = static_cast<std::size_t>(
      std::partition_point(columns.First.begin(), columns.First.end(),
                           [&](std::int32_t start) { return start < last; }) -
      columns.First.begin());
  FState->Push([&](std::uint32_t* reduced) {
    std::fill_n(reduced, FState->Values, 0u);
    if (begin < end) ReduceRow(row, columns, begin, end, reduced);
  });
}

void TAreaScaler::PushBlackRow() {
  FState->Push([&](std::uint32_t* reduced) { std::fill_n(reduced, FState->Values, 0u); });
}

TBitmap TAreaScaler::TakeResult() {
  POPURAN_ASSERT(FState->NextRow == FState->SourceHeight);
  return std::move(FState->Result);
}

TBitmap ScaleArea(const TBitmap& source, std::int32_t width, std::int32_t height) {
  POPURAN_ASSERT(source.PixelFormat() == TPixelFormat::pf24bit);
  TAreaScaler scaler(source.Width(), source.Height(), width, height);
  for (std::int32_t y = 0; y < source.Height(); ++y) scaler.PushRow(source.ScanLine(y));
  return scaler.TakeResult();
}

}  // namespace popuran
