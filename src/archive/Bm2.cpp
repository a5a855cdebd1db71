#include "archive/Bm2.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/BitmapLayout.h"
#include "platform/Error.h"
#include "platform/Paths.h"

namespace popuran {

static_assert(sizeof(std::size_t) >= sizeof(std::uint32_t), "an entry's size must fit in memory");

namespace {

// The header bytes that carry over: the file header and the info header. The game's own bytes
// after them are dropped.
static_assert(kBm2BitmapHeaders.Offset == 0 && kBm2BitmapHeaders.Size == kBitmapHeadersSize);

// Fixes the fields a bitmap reader depends on. bfSize is left as the entry had it: readers
// take sizes from the info header and the file's length.
void RepairHeader(std::uint8_t* header, std::uint32_t imageBytes) {
  PutField(header, kBfReserved1, 0);
  PutField(header, kBfReserved2, 0);
  // The rows move nearer the start by the game's bytes. Only the low half of bfOffBits is
  // adjusted, wrapping within 16 bits, so stored files that relied on that keep their high half.
  std::uint8_t* offBits = header + kBfOffBits.Offset;
  PutU16(offBits, static_cast<std::uint16_t>(GetU16(offBits) - kBm2GameBytes.Size));
  std::uint8_t* info = header + kInfoHeaderOffset;
  PutField(info, kBiSize, kInfoHeaderSize);
  PutField(info, kBiSizeImage, imageBytes);
}

// Red, green, blue, alpha become blue, green, red, 0, with the alpha multiplied into the
// colours so that transparent parts come out black.
void ConvertPalette(std::uint8_t* palette) {
  for (std::size_t i = 0; i < kBm2PaletteEntries; ++i) {
    std::uint8_t* e = palette + kBm2PaletteEntrySize * i;
    const std::uint32_t alpha = GetField(e, kBm2Alpha);
    // c × alpha / 128, halves rounded up; never above 255 since alpha < 128.
    const auto weigh = [alpha](std::uint32_t c) {
      return alpha < kBm2OpaqueAlpha ? (c * alpha + kBm2OpaqueAlpha / 2) / kBm2OpaqueAlpha : c;
    };
    const std::uint32_t red = weigh(GetField(e, kBm2Red));
    const std::uint32_t green = weigh(GetField(e, kBm2Green));
    const std::uint32_t blue = weigh(GetField(e, kBm2Blue));
    PutField(e, kRgbBlue, blue);
    PutField(e, kRgbGreen, green);
    PutField(e, kRgbRed, red);
    PutField(e, kRgbReserved, 0);
  }
}

// Puts every colour where the pixel indices expect it (see Bm2StoredIndex).
void ReorderPalette(std::uint8_t* table) {
  for (std::size_t i = 0; i < kColorTableEntries; ++i) {
    const std::size_t stored = Bm2StoredIndex(i);
    if (stored <= i) continue;  // in place, or already exchanged with its partner
    std::uint8_t* entry = table + kColorTableEntrySize * i;
    std::swap_ranges(entry, entry + kColorTableEntrySize, table + kColorTableEntrySize * stored);
  }
}

}  // namespace

std::vector<std::uint8_t> DecodeBm2(std::span<const std::uint8_t> entry) {
  if (entry.size() < kBm2PixelOffset) throw TReadError();
  const std::uint8_t* in = entry.data();
  const std::uint8_t* info = in + kInfoHeaderOffset;
  const std::uint64_t width = GetU16(info + kBiWidth.Offset);    // low 16 bits of biWidth
  const std::uint64_t height = GetU16(info + kBiHeight.Offset);  // low 16 bits of biHeight
  const std::uint64_t pixelBytes = entry.size() - kBm2PixelOffset;
  const std::uint64_t rowBytes = width * height;  // at most 65535², far inside 64 bits

  // Rows of a width that is not a multiple of four are padded with zeros, as every bitmap
  // reader expects; the rows are rebuilt and must all be there. Other widths keep the entry's
  // pixel bytes as they are, trailing bytes included; with fewer than two rows nothing moves,
  // so a short picture passes unchanged.
  const bool padded = width % kRowAlignment != 0;
  const std::uint64_t stride = padded ? PaddedRowSize(width) : width;
  if (pixelBytes < rowBytes && (padded || height >= 2)) throw TReadError();
  const std::uint64_t imageBytes = padded ? stride * height : pixelBytes;
  if (imageBytes > SIZE_MAX - kIntermediateHeaderSize) throw TReadError();

  std::vector<std::uint8_t> out(kIntermediateHeaderSize + static_cast<std::size_t>(imageBytes));
  std::uint8_t* header = out.data();
  std::uint8_t* colorTable = header + kBitmapHeadersSize;
  std::copy(in + kBm2BitmapHeaders.Offset, in + kBm2BitmapHeaders.End(), header);
  std::copy(in + kBm2PaletteOffset, in + kBm2PixelOffset, colorTable);
  // An entry read from the archive is at most 4 GiB − 1, so its image size fits 32 bits; a
  // padded image is at most 65536 × 65535 bytes.
  RepairHeader(header, static_cast<std::uint32_t>(imageBytes));
  ConvertPalette(colorTable);
  ReorderPalette(colorTable);

  // The entry stores its top row first, a bitmap file its bottom row first.
  const std::uint8_t* source = in + kBm2PixelOffset;
  std::uint8_t* target = out.data() + kIntermediateHeaderSize;
  if (!padded) std::copy(source, source + pixelBytes, target);
  if (pixelBytes >= rowBytes) {
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    const auto s = static_cast<std::size_t>(stride);
    for (std::size_t row = 0; row < h; ++row) {
      const std::uint8_t* from = source + (h - 1 - row) * w;
      std::copy(from, from + w, target + row * s);
    }
  }
  return out;
}

std::string IntermediatePath(const std::string& toolDir, const std::string& entryName) {
  return toolDir + PathSeparator() + entryName + ".bmp";
}

std::string ConvertBm2ToBmp(TStream& data, const PackEntry& entry, const std::string& toolDir) {
  const std::string path = IntermediatePath(toolDir, entry.Name);
  // The name comes from the archive: one that would lead out of the tool's folder is refused.
  const std::string& name = entry.Name;
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) {
    throw TCreateError(path);
  }
  // Check the entry's extent before anything is allocated: an entry too short for its header
  // and palette cannot be converted, and one that reaches past the end of the data file would
  // only fail after a large allocation. The sum cannot overflow in 64 bits.
  if (entry.Size < kBm2PixelOffset) throw TReadError();
  if (static_cast<std::uint64_t>(entry.Offset) + entry.Size > data.Size()) throw TReadError();

  std::vector<std::uint8_t> image;
  {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(entry.Size));
    data.Seek(entry.Offset);
    data.ReadBuffer(bytes.data(), bytes.size());
    image = DecodeBm2(bytes);
  }
  // The intermediate file is the tool's own, made anew in every run.
  WriteScratchFile(path, image);
  return path;
}

}  // namespace popuran
