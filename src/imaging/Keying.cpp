#include "imaging/Keying.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "imaging/AreaScaler.h"
#include "pictures/PictureReader.h"
#include "platform/Error.h"

namespace popuran {

namespace {

// A picture of up to this many pixels is kept whole (4 bytes a pixel) between its two readings,
// so it is decoded once; a larger one is decoded a second time instead, which keeps the memory
// bounded whatever the picture's size.
constexpr std::uint64_t kKeptPixels = 4'000'000;

// The green that the figure's own lime becomes, so that it stays visible.
constexpr TRGBTriple kFigureLime{0, 254, 0};

std::uint8_t Blend(std::uint8_t colour, std::uint8_t alpha) {
  return static_cast<std::uint8_t>((colour * alpha + 127) / 255);
}

// The colour a pixel shows over black.
inline TRGBTriple OverBlack(const TRgba& pixel) {
  if (pixel.A == 255) return {pixel.B, pixel.G, pixel.R};
  return {Blend(pixel.B, pixel.A), Blend(pixel.G, pixel.A), Blend(pixel.R, pixel.A)};
}

// One bit for each pixel; each row starts on a word of its own.
class TBitGrid {
 public:
  TBitGrid() = default;
  TBitGrid(std::int32_t width, std::int32_t height)
      : FWidth(width),
        FRowWords((static_cast<std::size_t>(width) + 63) / 64),
        FWords(FRowWords * static_cast<std::size_t>(height), 0) {}

  bool Get(std::int32_t x, std::int32_t y) const {
    return ((Word(x, y) >> (static_cast<unsigned>(x) % 64)) & 1) != 0;
  }
  void Set(std::int32_t x, std::int32_t y) {
    Word(x, y) |= std::uint64_t{1} << (static_cast<unsigned>(x) % 64);
  }
  std::span<const std::uint64_t> Row(std::int32_t y) const {
    return {FWords.data() + static_cast<std::size_t>(y) * FRowWords, FRowWords};
  }
  std::int32_t Width() const { return FWidth; }

 private:
  std::uint64_t& Word(std::int32_t x, std::int32_t y) {
    return FWords[static_cast<std::size_t>(y) * FRowWords + static_cast<std::size_t>(x) / 64];
  }
  std::uint64_t Word(std::int32_t x, std::int32_t y) const {
    return FWords[static_cast<std::size_t>(y) * FRowWords + static_cast<std::size_t>(x) / 64];
  }

  std::int32_t FWidth = 0;
  std::size_t FRowWords = 0;
  std::vector<std::uint64_t> FWords;
};

// The pixels of the candidates that are connected to the picture's border through candidates,
// side by side or one above the other: a fill by runs of a row, with the runs still to visit on
// a stack of their own rather than the call stack.
TBitGrid FloodFromBorder(const TBitGrid& candidates, std::int32_t width, std::int32_t height) {
  TBitGrid filled(width, height);
  std::vector<TPoint> pending;
  const auto open = [&](std::int32_t x, std::int32_t y) {
    return candidates.Get(x, y) && !filled.Get(x, y);
  };
  const auto fillFrom = [&](std::int32_t x, std::int32_t y) {
    pending.push_back({x, y});
    while (!pending.empty()) {
      const TPoint at = pending.back();
      pending.pop_back();
      if (!open(at.x, at.y)) continue;
      std::int32_t left = at.x;
      std::int32_t right = at.x;
      while (left > 0 && open(left - 1, at.y)) --left;
      while (right + 1 < width && open(right + 1, at.y)) ++right;
      for (std::int32_t i = left; i <= right; ++i) filled.Set(i, at.y);
      for (const std::int32_t next : {at.y - 1, at.y + 1}) {
        if (next < 0 || next >= height) continue;
        bool inRun = false;
        for (std::int32_t i = left; i <= right; ++i) {
          const bool o = open(i, next);
          if (o && !inRun) pending.push_back({i, next});
          inRun = o;
        }
      }
    }
  };
  for (std::int32_t x = 0; x < width; ++x) {
    fillFrom(x, 0);
    fillFrom(x, height - 1);
  }
  for (std::int32_t y = 0; y < height; ++y) {
    fillFrom(0, y);
    fillFrom(width - 1, y);
  }
  return filled;
}

// Grows box (right and bottom exclusive) to take in [first, last] of row y.
void Include(std::optional<TRect>& box, std::int32_t first, std::int32_t last, std::int32_t y) {
  if (!box) {
    box = TRect{first, y, last + 1, y + 1};
    return;
  }
  box->Left = std::min(box->Left, first);
  box->Right = std::max(box->Right, last + 1);
  box->Bottom = y + 1;
}

// The box around the pixels whose bit is clear.
std::optional<TRect> ClearBox(const TBitGrid& grid, std::int32_t height) {
  std::optional<TRect> box;
  const std::int32_t width = grid.Width();
  for (std::int32_t y = 0; y < height; ++y) {
    const std::span<const std::uint64_t> row = grid.Row(y);
    std::int32_t first = -1;
    std::int32_t last = -1;
    for (std::size_t w = 0; w < row.size(); ++w) {
      const std::int32_t base = static_cast<std::int32_t>(w * 64);
      const std::int32_t bits = std::min(64, width - base);
      const std::uint64_t valid = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
      const std::uint64_t clear = ~row[w] & valid;
      if (clear == 0) continue;
      if (first < 0) first = base + std::countr_zero(clear);
      last = base + 63 - std::countl_zero(clear);
    }
    if (first >= 0) Include(box, first, last, y);
  }
  return box;
}

// The square of the picture that is scaled; it may reach past the picture, where it is
// background.
struct TSquare {
  std::int32_t Left;
  std::int32_t Top;
  std::int32_t Side;
};

TSquare CentreSquare(const TPictureInfo& info) {
  const std::int32_t side = std::min(info.Width, info.Height);
  return {(info.Width - side) / 2, (info.Height - side) / 2, side};
}

// The square around the figure's box, centred on it, with a margin of a thirty-second of its
// side on every side.
TSquare FigureSquare(const TRect& box) {
  const std::int32_t inner = std::max(box.Width(), box.Height());
  const std::int32_t side = inner + 2 * ((inner + 31) / 32);
  return {box.Left - (side - box.Width()) / 2, box.Top - (side - box.Height()) / 2, side};
}

enum class TBackgroundKind { None, Transparent, Flooded };

struct TBackground {
  TBackgroundKind Kind = TBackgroundKind::None;
  TBitGrid Flooded;  // for Flooded: set where the pixel is background
};

using TRowSource = std::function<void(std::span<TRgba>)>;

// The destination positions [First, Last] that source position i of an axis of from positions
// overlaps when scaled to to positions.
struct TCover {
  std::int32_t First;
  std::int32_t Last;
};

TCover CoverOf(std::int64_t i, std::int64_t from, std::int64_t to) {
  return {static_cast<std::int32_t>(i * to / from),
          static_cast<std::int32_t>(((i + 1) * to - 1) / from)};
}

// Reads the rows of the square from rows (the picture's rows from the top, each read once),
// blends them against black, and scales them to side × side. With a background, every
// destination pixel that no figure pixel reaches becomes lime. One copy for each kind of
// background, so that the loop over the pixels asks only what it needs.
template <TBackgroundKind kKind>
TBitmap ScaleSquareOf(const TRowSource& rows, const TPictureInfo& info, const TSquare& square,
                      std::int32_t side, const TBackground& background) {
  const std::int32_t s = square.Side;
  constexpr bool keyed = kKind != TBackgroundKind::None;
  TAreaScaler scaler(s, s, side, side);
  std::vector<TRgba> pixels(static_cast<std::size_t>(info.Width));
  std::vector<std::uint8_t> out(3 * static_cast<std::size_t>(s), 0);
  std::vector<std::uint8_t> reached(keyed ? static_cast<std::size_t>(side) * side : 0, 0);
  // For each column of the square in this row: whether it is figure. 0 outside the picture.
  std::vector<std::uint8_t> figure(keyed ? static_cast<std::size_t>(s) : 0, 0);
  // The picture's columns that lie in the square: [x0, x1) of the square.
  const std::int32_t x0 = std::clamp(-square.Left, 0, s);
  const std::int32_t x1 = std::clamp(info.Width - square.Left, x0, s);
  // The columns of the square that meet each destination column, worked out once.
  std::vector<TCover> sourceColumns;
  if constexpr (keyed) {
    for (std::int32_t j = 0; j < side; ++j) sourceColumns.push_back(CoverOf(j, side, s));
  }
  std::int32_t pictureRow = 0;
  for (std::int32_t y = 0; y < s; ++y) {
    const std::int32_t sy = square.Top + y;
    // A row past the picture is all background: black, reaching nothing.
    if (sy < 0 || sy >= info.Height) {
      scaler.PushBlackRow();
      continue;
    }
    while (pictureRow <= sy) {
      rows(pixels);
      ++pictureRow;
    }
    // Outside the picture's columns the row stays black from the start; only its part inside is
    // drawn, background black.
    bool anyFigure = false;
    for (std::int32_t x = x0; x < x1; ++x) {
      const std::int32_t sx = square.Left + x;
      const TRgba& pixel = pixels[static_cast<std::size_t>(sx)];
      bool isFigure = true;
      if constexpr (kKind == TBackgroundKind::Transparent) {
        isFigure = pixel.A != 0;
      } else if constexpr (kKind == TBackgroundKind::Flooded) {
        isFigure = !background.Flooded.Get(sx, sy);
      }
      const TRGBTriple colour = isFigure ? OverBlack(pixel) : TRGBTriple{0, 0, 0};
      std::uint8_t* p = out.data() + 3 * static_cast<std::size_t>(x);
      p[0] = colour.rgbtBlue;
      p[1] = colour.rgbtGreen;
      p[2] = colour.rgbtRed;
      if constexpr (keyed) {
        figure[static_cast<std::size_t>(x)] = isFigure ? 1 : 0;
        anyFigure = anyFigure || isFigure;
      }
    }
    scaler.PushRow(out.data(), x0, x1);
    if (!anyFigure) continue;
    const TCover destRows = CoverOf(y, s, side);
    for (std::int32_t j = 0; j < side; ++j) {
      const TCover& columns = sourceColumns[static_cast<std::size_t>(j)];
      // Only the picture's own columns can be figure: a square far wider than the picture is
      // not searched.
      const std::int32_t first = std::max(columns.First, x0);
      const std::int32_t last = std::min(columns.Last + 1, x1);
      if (first >= last) continue;
      const auto to = figure.begin() + last;
      if (std::find(figure.begin() + first, to, std::uint8_t{1}) == to) continue;
      for (std::int32_t l = destRows.First; l <= destRows.Last; ++l) {
        reached[static_cast<std::size_t>(l) * side + j] = 1;
      }
    }
  }
  TBitmap result = scaler.TakeResult();
  if constexpr (keyed) {
    for (std::int32_t l = 0; l < side; ++l) {
      auto* row = reinterpret_cast<TRGBTriple*>(result.ScanLine(l));
      for (std::int32_t j = 0; j < side; ++j) {
        if (reached[static_cast<std::size_t>(l) * side + j] == 0) {
          row[j] = kLime;
        } else if (row[j] == kLime) {
          row[j] = kFigureLime;
        }
      }
    }
  }
  return result;
}

TBitmap ScaleSquare(const TRowSource& rows, const TPictureInfo& info, const TSquare& square,
                    std::int32_t side, const TBackground& background) {
  switch (background.Kind) {
    case TBackgroundKind::None:
      return ScaleSquareOf<TBackgroundKind::None>(rows, info, square, side, background);
    case TBackgroundKind::Transparent:
      return ScaleSquareOf<TBackgroundKind::Transparent>(rows, info, square, side, background);
    case TBackgroundKind::Flooded:
      break;
  }
  return ScaleSquareOf<TBackgroundKind::Flooded>(rows, info, square, side, background);
}

TRowSource ReaderRows(TPictureReader& reader) {
  return [&reader](std::span<TRgba> row) { reader.ReadRow(row); };
}

// Notes what row y tells of a picture's transparency: whether any pixel so far is fully
// transparent, and the box around the pixels that are not.
void NoteTransparency(std::span<const TRgba> r, std::int32_t y, bool& anyTransparent,
                      std::optional<TRect>& visibleBox) {
  const auto visible = [](const TRgba& p) { return p.A != 0; };
  const auto first = std::find_if(r.begin(), r.end(), visible);
  if (first == r.end()) {
    anyTransparent = true;
    return;
  }
  const auto last = std::find_if(r.rbegin(), r.rend(), visible).base() - 1;
  // Between the first and the last visible pixel, transparency matters only until one
  // transparent pixel has been seen anywhere.
  if (first != r.begin() || last != r.end() - 1 ||
      (!anyTransparent && std::find_if_not(first, last, visible) != last)) {
    anyTransparent = true;
  }
  Include(visibleBox, static_cast<std::int32_t>(first - r.begin()),
          static_cast<std::int32_t>(last - r.begin()), y);
}

// Marks the pixels of row y whose colour over black is within tolerance of reference.
void MarkCandidates(std::span<const TRgba> row, std::int32_t y, const TRGBTriple& reference,
                    std::int32_t tolerance, TBitGrid& candidates) {
  const auto near = [tolerance](std::uint8_t a, std::uint8_t b) {
    return std::abs(static_cast<int>(a) - static_cast<int>(b)) <= tolerance;
  };
  for (std::size_t x = 0; x < row.size(); ++x) {
    const TRGBTriple colour = OverBlack(row[x]);
    if (near(colour.rgbtRed, reference.rgbtRed) && near(colour.rgbtGreen, reference.rgbtGreen) &&
        near(colour.rgbtBlue, reference.rgbtBlue)) {
      candidates.Set(static_cast<std::int32_t>(x), y);
    }
  }
}

// The pixels near the top-left pixel's colour, marked row by row as the rows come.
class TCandidateMarker {
 public:
  TCandidateMarker(const TPictureInfo& info, std::int32_t tolerance)
      : FTolerance(tolerance), FCandidates(info.Width, info.Height) {}
  void operator()(std::span<const TRgba> row, std::int32_t y) {
    if (y == 0) FReference = OverBlack(row[0]);
    MarkCandidates(row, y, FReference, FTolerance, FCandidates);
  }
  TBitGrid Take() { return std::move(FCandidates); }

 private:
  std::int32_t FTolerance;
  TBitGrid FCandidates;
  TRGBTriple FReference{};
};

// How a picture is keyed, once it is known what is background: the background, and the square
// that is scaled.
struct TPlan {
  TBackground Background;
  TSquare Square{};
};

// The plan for a picture whose transparent pixels are the background, or, without them, for one
// whose candidates connected to the border are.
TPlan PlanKeying(const TPictureInfo& info, bool transparent, const std::optional<TRect>& visibleBox,
                 const TBitGrid& candidates, const TKeying& keying) {
  TPlan plan;
  std::optional<TRect> figure;
  if (transparent) {
    plan.Background.Kind = TBackgroundKind::Transparent;
    figure = visibleBox;
  } else {
    plan.Background.Kind = TBackgroundKind::Flooded;
    plan.Background.Flooded = FloodFromBorder(candidates, info.Width, info.Height);
    figure = ClearBox(plan.Background.Flooded, info.Height);
  }
  // A picture that is all background has no figure to frame: its middle is taken, all lime.
  plan.Square =
      keying.Framing == TFraming::Figure && figure ? FigureSquare(*figure) : CentreSquare(info);
  return plan;
}

// Reads every row of the picture, top first, into row(y), and hands each to look(row, y).
template <class TRowFor, class TLook>
void ReadRows(TPictureReader& reader, TRowFor row, TLook look) {
  for (std::int32_t y = 0; y < reader.Info().Height; ++y) {
    const std::span<TRgba> r = row(y);
    reader.ReadRow(r);
    look(r, y);
  }
}

std::unique_ptr<TPictureReader> OpenAgain(const std::string& path, const TPictureInfo& info) {
  std::unique_ptr<TPictureReader> reader = OpenPicture(path);
  const TPictureInfo& again = reader->Info();
  if (again.Width != info.Width || again.Height != info.Height || again.HasAlpha != info.HasAlpha) {
    throw TPictureError(path, "the picture changed while it was being read");
  }
  return reader;
}

TAnalysedPicture AnalyseFrom(TPictureReader& reader) {
  TAnalysedPicture picture;
  picture.Info = reader.Info();
  const auto width = static_cast<std::size_t>(picture.Info.Width);
  // Every pixel is read into it before it is used, so it is not cleared first.
  picture.Pixels = std::make_unique_for_overwrite<TRgba[]>(
      width * static_cast<std::size_t>(picture.Info.Height));
  ReadRows(
      reader,
      [&](std::int32_t y) {
        return std::span<TRgba>(picture.Pixels.get() + static_cast<std::size_t>(y) * width, width);
      },
      [&](std::span<const TRgba> r, std::int32_t y) {
        if (picture.Info.HasAlpha)
          NoteTransparency(r, y, picture.AnyTransparent, picture.VisibleBox);
      });
  return picture;
}

// A picture too large to keep whole, keyed as KeyAnalysedPicture keys it but read row by row:
// once to learn what is background (twice for an alpha channel that makes nothing transparent),
// and once more to scale.
TBitmap KeyStreamedPicture(const std::string& path, std::unique_ptr<TPictureReader> reader,
                           std::int32_t side, const TKeying& keying) {
  const TPictureInfo info = reader->Info();
  std::vector<TRgba> scratch(static_cast<std::size_t>(info.Width));
  const auto row = [&](std::int32_t) { return std::span<TRgba>(scratch); };
  bool anyTransparent = false;
  std::optional<TRect> visibleBox;
  TBitGrid candidates;
  if (info.HasAlpha) {
    ReadRows(*reader, row, [&](std::span<const TRgba> r, std::int32_t y) {
      NoteTransparency(r, y, anyTransparent, visibleBox);
    });
  }
  const bool transparent = info.HasAlpha && anyTransparent;
  if (!transparent) {
    // Closed first: Windows may not open a file a second time while it is open for reading.
    if (info.HasAlpha) {
      reader.reset();
      reader = OpenAgain(path, info);
    }
    TCandidateMarker marker(info, keying.Tolerance);
    ReadRows(*reader, row, std::ref(marker));
    candidates = marker.Take();
  }
  const TPlan plan = PlanKeying(info, transparent, visibleBox, candidates, keying);
  candidates = TBitGrid();
  reader.reset();
  reader = OpenAgain(path, info);
  return ScaleSquare(ReaderRows(*reader), info, plan.Square, side, plan.Background);
}

}  // namespace

std::span<const TRgba> TAnalysedPicture::Row(std::int32_t y) const {
  const auto width = static_cast<std::size_t>(Info.Width);
  return {Pixels.get() + static_cast<std::size_t>(y) * width, width};
}

TAnalysedPicture AnalysePicture(const std::string& path) {
  const std::unique_ptr<TPictureReader> reader = OpenPicture(path);
  return AnalyseFrom(*reader);
}

TBitmap KeyAnalysedPicture(const TAnalysedPicture& picture, std::int32_t side,
                           const TKeying& keying) {
  POPURAN_ASSERT(keying.Tolerance >= 0 && keying.Tolerance <= kMaxTolerance);
  const TPictureInfo& info = picture.Info;
  const bool transparent = info.HasAlpha && picture.AnyTransparent;
  TBitGrid candidates;
  if (!transparent) {
    TCandidateMarker marker(info, keying.Tolerance);
    for (std::int32_t y = 0; y < info.Height; ++y) marker(picture.Row(y), y);
    candidates = marker.Take();
  }
  const TPlan plan = PlanKeying(info, transparent, picture.VisibleBox, candidates, keying);
  candidates = TBitGrid();
  std::int32_t next = 0;
  const TRowSource rows = [&](std::span<TRgba> row) {
    const std::span<const TRgba> kept = picture.Row(next++);
    std::copy(kept.begin(), kept.end(), row.begin());
  };
  return ScaleSquare(rows, info, plan.Square, side, plan.Background);
}

TBitmap ScalePicture(const std::string& path, std::int32_t side) {
  const std::unique_ptr<TPictureReader> reader = OpenPicture(path);
  const TPictureInfo info = reader->Info();
  return ScaleSquare(ReaderRows(*reader), info, CentreSquare(info), side, TBackground{});
}

TBitmap KeyPicture(const std::string& path, std::int32_t side, const TKeying& keying) {
  POPURAN_ASSERT(keying.Tolerance >= 0 && keying.Tolerance <= kMaxTolerance);
  std::unique_ptr<TPictureReader> reader = OpenPicture(path);
  const TPictureInfo& info = reader->Info();
  if (std::uint64_t{static_cast<std::uint32_t>(info.Width)} *
          static_cast<std::uint32_t>(info.Height) <=
      kKeptPixels) {
    return KeyAnalysedPicture(AnalyseFrom(*reader), side, keying);
  }
  return KeyStreamedPicture(path, std::move(reader), side, keying);
}

}  // namespace popuran
