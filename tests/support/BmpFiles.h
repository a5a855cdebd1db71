// Bitmap files made byte by byte for the tests of the picture readers and of what is made from
// the user's pictures.
#pragma once

#include <cstdint>
#include <vector>

#include "pictures/PictureReader.h"

namespace popuran::test {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& bytes, std::uint32_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value));
  bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}
inline void Put32(Bytes& bytes, std::uint32_t value) {
  Put16(bytes, value & 0xFFFF);
  Put16(bytes, value >> 16);
}

// A bitmap file: header of headerSize bytes (40, 108 or 124, or another size to be refused),
// masks after a 40-byte header or inside a larger one, the colour table (0x00RRGGBB entries,
// coloursUsed = its size), then the pixel bytes as they are in the file.
struct TBmpFile {
  std::uint32_t HeaderSize = 40;
  std::int32_t Width = 1;
  std::int32_t Height = 1;
  std::uint16_t Bits = 24;
  std::uint32_t Compression = 0;
  std::vector<std::uint32_t> Masks{};  // red, green, blue (and alpha in a V4/V5 header)
  std::vector<std::uint32_t> Table{};
  Bytes Pixels{};
};

inline Bytes MakeBmp(const TBmpFile& file) {
  const bool masksAfter = file.HeaderSize == 40 && !file.Masks.empty();
  const std::uint32_t offset = 14 + file.HeaderSize + (masksAfter ? 12 : 0) +
                               4 * static_cast<std::uint32_t>(file.Table.size());
  Bytes bytes{'B', 'M'};
  Put32(bytes, offset + static_cast<std::uint32_t>(file.Pixels.size()));
  Put32(bytes, 0);
  Put32(bytes, offset);
  Put32(bytes, file.HeaderSize);
  Put32(bytes, static_cast<std::uint32_t>(file.Width));
  Put32(bytes, static_cast<std::uint32_t>(file.Height));
  Put16(bytes, 1);
  Put16(bytes, file.Bits);
  Put32(bytes, file.Compression);
  Put32(bytes, static_cast<std::uint32_t>(file.Pixels.size()));
  Put32(bytes, 2835);
  Put32(bytes, 2835);
  Put32(bytes, static_cast<std::uint32_t>(file.Table.size()));
  Put32(bytes, 0);
  if (file.HeaderSize > 40) {
    for (std::size_t i = 0; i < 4; ++i) Put32(bytes, i < file.Masks.size() ? file.Masks[i] : 0);
    bytes.resize(14 + file.HeaderSize, 0);
  }
  if (masksAfter) {
    for (std::size_t i = 0; i < 3; ++i) Put32(bytes, file.Masks[i]);
  }
  for (const std::uint32_t entry : file.Table) Put32(bytes, entry);
  bytes.insert(bytes.end(), file.Pixels.begin(), file.Pixels.end());
  return bytes;
}

// A 32-bit top-down bitmap with an alpha channel: the simplest file that carries transparency,
// read by our own reader on every platform.
inline Bytes RgbaBmp(std::int32_t width, std::int32_t height, const std::vector<TRgba>& pixels) {
  TBmpFile file;
  file.HeaderSize = 108;
  file.Width = width;
  file.Height = -height;
  file.Bits = 32;
  file.Compression = 3;  // bit fields
  file.Masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  for (const TRgba& p : pixels) file.Pixels.insert(file.Pixels.end(), {p.B, p.G, p.R, p.A});
  return MakeBmp(file);
}

}  // namespace popuran::test
