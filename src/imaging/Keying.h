// The user's own pictures made into pictures of a character set: read row by row through the
// picture readers into the area scaler, so that memory does not grow with the picture's size.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "pictures/PictureReader.h"
#include "platform/Bitmap.h"

namespace popuran {

// Which square of the picture is scaled.
enum class TFraming {
  Figure,       // the square around the figure (every pixel that is not background), with a margin
  CentreSquare  // the largest square in the middle of the picture
};

struct TKeying {
  // How far, in each of red, green and blue, a pixel may be from the top-left pixel's colour and
  // still be background; for pictures without transparency. 0 to 255.
  std::int32_t Tolerance = 0;
  TFraming Framing = TFraming::Figure;
};

inline constexpr std::int32_t kMaxTolerance = 255;

// The largest centred square of the picture at path, its colours blended against black by their
// alpha, scaled to side × side: the picture as it is, no background changed. TOpenError or
// TPictureError when it cannot be read.
TBitmap ScalePicture(const std::string& path, std::int32_t side);

// A picture read whole into memory with what keying needs to know of it, so that it can be keyed
// again and again with other settings without reading the file again.
struct TAnalysedPicture {
  TPictureInfo Info{};
  std::unique_ptr<TRgba[]> Pixels;  // Info.Width × Info.Height, top row first
  bool AnyTransparent = false;      // some pixel is fully transparent
  std::optional<TRect> VisibleBox;  // around the pixels that are not fully transparent

  std::span<const TRgba> Row(std::int32_t y) const;
};

// Reads the picture at path whole (4 bytes a pixel). TOpenError or TPictureError when it cannot
// be read.
TAnalysedPicture AnalysePicture(const std::string& path);

// The analysed picture keyed as KeyPicture keys the file it came from: the same bytes.
TBitmap KeyAnalysedPicture(const TAnalysedPicture& picture, std::int32_t side,
                           const TKeying& keying);

// The picture at path framed and scaled to side × side, its background made the companion's
// transparent lime. The background is every fully transparent pixel of a picture that has any;
// otherwise the pixels of the top-left pixel's colour (within the tolerance) that are connected
// to the picture's border. Colours are blended against black by their alpha, and background
// counts as black where it shares a pixel with the figure, so the figure's outline darkens as in
// the game's own pictures. A pixel of the result is exactly lime when its whole source area is
// background and never otherwise (the figure's own lime becomes green 254). TOpenError or
// TPictureError when the picture cannot be read. A large picture is read row by row, more than
// once, rather than held whole.
TBitmap KeyPicture(const std::string& path, std::int32_t side, const TKeying& keying);

}  // namespace popuran
