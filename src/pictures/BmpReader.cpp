// Windows bitmap files, read by our own code: 1, 4 and 8 bits with a colour table, 16 and 32
// bits (default layouts or bit-field masks), 24 bits, RLE8 and RLE4; bottom-up or top-down.
#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "pictures/PictureReader.h"
#include "platform/BitmapLayout.h"
#include "platform/ByteField.h"
#include "platform/Bytes.h"
#include "platform/Stream.h"

namespace popuran::picture_detail {

namespace {

// One channel's mask: where its bits are and how to widen them to 8.
struct TChannel {
  std::uint32_t Mask = 0;
  int Shift = 0;
  int Bits = 0;

  std::uint8_t Extract(std::uint32_t pixel) const {
    const std::uint32_t value = (pixel & Mask) >> Shift;
    if (Bits >= 8) return static_cast<std::uint8_t>(value >> (Bits - 8));
    const std::uint32_t top = (1u << Bits) - 1;
    return static_cast<std::uint8_t>((value * 255 + top / 2) / top);
  }
};

class TBmpReader : public TPictureReader {
 public:
  explicit TBmpReader(const std::string& path) : FPath(path), FStream(path) {
    std::array<std::uint8_t, kFileHeaderSize + kV5HeaderSize> header{};
    if (FStream.Size() < kFileHeaderSize + kInfoHeaderSize) Damaged("it ends inside its header");
    const std::uint8_t* info = &header[kInfoHeaderOffset];
    FStream.ReadBuffer(header.data(), kInfoHeaderOffset + kBiSize.Size);
    const std::uint32_t pixelOffset = GetField(header.data(), kBfOffBits);
    const std::uint32_t headerSize = GetField(info, kBiSize);
    if (headerSize != kInfoHeaderSize && headerSize != kV4HeaderSize &&
        headerSize != kV5HeaderSize) {
      throw TPictureError(FPath, "the BMP header of " + std::to_string(headerSize) +
                                     " bytes is not one popuran reads (40, 108 or 124 bytes)");
    }
    if (FStream.Size() < kFileHeaderSize + headerSize) Damaged("it ends inside its header");
    FStream.ReadBuffer(&header[kInfoHeaderOffset + kBiSize.Size], headerSize - kBiSize.Size);
    const std::int32_t width = GetSignedField(info, kBiWidth);
    const std::int32_t height = GetSignedField(info, kBiHeight);
    const std::uint32_t planes = GetField(info, kBiPlanes);
    FBits = static_cast<std::uint16_t>(GetField(info, kBiBitCount));
    FCompression = GetField(info, kBiCompression);
    const std::uint32_t coloursUsed = GetField(info, kBiClrUsed);

    const bool accepted =
        planes == 1 &&
        (((FBits == 1 || FBits == 4 || FBits == 8 || FBits == 24) && FCompression == kBiRgb) ||
         ((FBits == 16 || FBits == 32) &&
          (FCompression == kBiRgb || FCompression == kBiBitfields)) ||
         (FBits == 8 && FCompression == kBiRle8) || (FBits == 4 && FCompression == kBiRle4));
    if (!accepted) {
      throw TPictureError(
          FPath, "a BMP of " + std::to_string(FBits) + " bits per pixel with compression " +
                     std::to_string(FCompression) +
                     " is not accepted (1, 4 or 8 bits with a colour table, 16, 24 or 32 bits; "
                     "uncompressed, RLE8, RLE4 or bit fields)");
    }
    // A negative height marks a top-down file; its size is checked as a positive number.
    FTopDown = height < 0;
    CheckPictureSize(FPath, width, FTopDown ? -static_cast<std::int64_t>(height) : height);
    const std::int32_t rows = FTopDown ? -height : height;

    std::uint64_t tableStart = kFileHeaderSize + headerSize;
    bool hasAlpha = false;
    if (FBits == 16 || FBits == 32) {
      std::array<std::uint32_t, 4> masks{};
      if (FCompression == kBiBitfields) {
        if (headerSize == kInfoHeaderSize) {
          // The three masks follow the header where a larger one has them, so they are read
          // into the same place; only the V4 and V5 headers have room for an alpha mask.
          const std::size_t size = kBiAlphaMask.Offset - kBiRedMask.Offset;
          if (FStream.Size() < tableStart + size) Damaged("it ends inside its masks");
          FStream.ReadBuffer(&header[kInfoHeaderOffset + kBiRedMask.Offset], size);
          tableStart += size;
        }
        masks = {GetField(info, kBiRedMask), GetField(info, kBiGreenMask),
                 GetField(info, kBiBlueMask),
                 headerSize == kInfoHeaderSize ? 0 : GetField(info, kBiAlphaMask)};
      } else if (FBits == 16) {
        masks = {0x7C00, 0x03E0, 0x001F, 0};
      } else {
        masks = {0xFF0000, 0x00FF00, 0x0000FF, 0};
      }
      for (std::size_t i = 0; i < masks.size(); ++i) FChannels[i] = MakeChannel(masks[i], i < 3);
      hasAlpha = masks[3] != 0;
    }
    if (FBits <= 8) ReadColourTable(tableStart, coloursUsed);

    FInfo = TPictureInfo{width, rows, hasAlpha, TPictureFormat::Bitmap};
    FPixelOffset = pixelOffset;
    FStride = (static_cast<std::uint64_t>(width) * FBits + 31) / 32 * 4;
    if (FCompression == kBiRle8 || FCompression == kBiRle4) {
      DecodeRunLengths();
    } else {
      if (FPixelOffset + FStride * static_cast<std::uint64_t>(rows) > FStream.Size()) {
        Damaged("it is shorter than its pixels need");
      }
      FRowBytes.resize(static_cast<std::size_t>(FStride));
    }
  }

  const TPictureInfo& Info() const override { return FInfo; }

  void ReadRow(std::span<TRgba> row) override {
    const std::int32_t y = FRowsRead;
    CheckRowRequest(FPath, FInfo, row.size(), FRowsRead);
    const auto width = static_cast<std::size_t>(FInfo.Width);
    if (!FIndices.empty()) {
      const std::uint8_t* indices = FIndices.data() + static_cast<std::size_t>(y) * width;
      for (std::size_t x = 0; x < width; ++x) row[x] = FTable[indices[x]];
      return;
    }
    // Rows are served top first; a bottom-up file keeps the top row last.
    const std::int32_t fileRow = FTopDown ? y : FInfo.Height - 1 - y;
    FStream.Seek(FPixelOffset + FStride * static_cast<std::uint64_t>(fileRow));
    FStream.ReadBuffer(FRowBytes.data(), FRowBytes.size());
    const std::uint8_t* bytes = FRowBytes.data();
    for (std::size_t x = 0; x < width; ++x) {
      switch (FBits) {
        case 1:
          row[x] = FTable[(bytes[x / 8] >> (7 - x % 8)) & 1];
          break;
        case 4:
          row[x] = FTable[(bytes[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F];
          break;
        case 8:
          row[x] = FTable[bytes[x]];
          break;
        case 16:
          row[x] = FromMasks(GetU16(bytes + 2 * x));
          break;
        case 24:
          row[x] = TRgba{bytes[3 * x + 2], bytes[3 * x + 1], bytes[3 * x], 255};
          break;
        default:
          row[x] = FromMasks(GetU32(bytes + 4 * x));
          break;
      }
    }
  }

 private:
  [[noreturn]] void Damaged(const std::string& why) const {
    throw TPictureError(FPath, "the BMP file is damaged: " + why);
  }

  TChannel MakeChannel(std::uint32_t mask, bool required) const {
    TChannel channel;
    if (mask == 0) {
      if (required) Damaged("a colour mask is empty");
      return channel;
    }
    channel.Mask = mask;
    channel.Shift = std::countr_zero(mask);
    channel.Bits = std::popcount(mask);
    // The bits must be one block within the pixel's size.
    const bool contiguous = std::countr_one(mask >> channel.Shift) == channel.Bits;
    if (!contiguous || (FBits == 16 && mask > 0xFFFF)) {
      Damaged("a colour mask is not one block of bits within the pixel");
    }
    return channel;
  }

  TRgba FromMasks(std::uint32_t pixel) const {
    return TRgba{FChannels[0].Extract(pixel), FChannels[1].Extract(pixel),
                 FChannels[2].Extract(pixel),
                 FChannels[3].Mask != 0 ? FChannels[3].Extract(pixel) : std::uint8_t{255}};
  }

  void ReadColourTable(std::uint64_t start, std::uint32_t coloursUsed) {
    const std::uint32_t most = 1u << FBits;
    const std::uint32_t count = coloursUsed == 0 ? most : coloursUsed;
    if (count > most) Damaged("its colour table has more entries than its pixels can use");
    if (FStream.Size() < start + 4ull * count) Damaged("it ends inside its colour table");
    std::array<std::uint8_t, 4 * 256> bytes{};
    FStream.Seek(start);
    FStream.ReadBuffer(bytes.data(), 4 * count);
    // Entries past the table are black, as Windows shows them.
    FTable.fill(TRgba{0, 0, 0, 255});
    for (std::uint32_t i = 0; i < count; ++i) {
      FTable[i] = TRgba{bytes[4 * i + 2], bytes[4 * i + 1], bytes[4 * i], 255};
    }
  }

  // The next byte of run-length data, which must not end before its end mark.
  std::uint8_t NextRunByte() {
    if (FStream.Position() >= FStream.Size()) Damaged("its RLE data ends before its end mark");
    std::uint8_t byte = 0;
    FStream.ReadBuffer(&byte, 1);
    return byte;
  }

  // Run-length pictures cannot be found row by row, and their rows come bottom first: the whole
  // picture is decoded into one byte per pixel (within the size limits) and served from there.
  void DecodeRunLengths() {
    const auto width = static_cast<std::uint32_t>(FInfo.Width);
    const auto height = static_cast<std::uint32_t>(FInfo.Height);
    FIndices.assign(static_cast<std::size_t>(width) * height, 0);
    const bool four = FCompression == kBiRle4;
    FStream.Seek(FPixelOffset);
    std::uint32_t x = 0;
    std::uint32_t y = 0;  // in file order
    const auto put = [&](std::uint8_t index) {
      const std::uint32_t row = FTopDown ? y : height - 1 - y;
      FIndices[static_cast<std::size_t>(row) * width + x] = index;
      ++x;
    };
    const auto room = [&](std::uint32_t count) {
      if (y >= height) Damaged("an RLE run lies past the end of the picture");
      if (count > width - x) Damaged("an RLE run goes past the end of its row");
    };
    for (;;) {
      const std::uint8_t count = NextRunByte();
      const std::uint8_t value = NextRunByte();
      if (count > 0) {
        room(count);
        for (std::uint32_t i = 0; i < count; ++i) {
          put(four ? static_cast<std::uint8_t>(i % 2 == 0 ? value >> 4 : value & 0x0F) : value);
        }
        continue;
      }
      if (value == 0) {  // end of line
        x = 0;
        ++y;
      } else if (value == 1) {  // end of picture
        return;
      } else if (value == 2) {  // move right and up
        const std::uint8_t right = NextRunByte();
        const std::uint8_t up = NextRunByte();
        x += right;
        y += up;
        if (x > width || y > height || (y == height && x > 0)) {
          Damaged("an RLE move goes past the end of the picture");
        }
      } else {  // a literal run of value indices, padded to a 16-bit boundary
        room(value);
        const std::uint32_t bytes = four ? (value + 1u) / 2 : value;
        std::uint8_t packed = 0;
        for (std::uint32_t i = 0; i < value; ++i) {
          if (!four) {
            put(NextRunByte());
          } else {
            if (i % 2 == 0) packed = NextRunByte();
            put(static_cast<std::uint8_t>(i % 2 == 0 ? packed >> 4 : packed & 0x0F));
          }
        }
        if (bytes % 2 != 0) NextRunByte();
      }
    }
  }

  std::string FPath;
  TFileStream FStream;
  TPictureInfo FInfo{};
  std::uint16_t FBits = 0;
  std::uint32_t FCompression = 0;
  bool FTopDown = false;
  std::uint64_t FPixelOffset = 0;
  std::uint64_t FStride = 0;
  std::array<TRgba, 256> FTable{};
  std::array<TChannel, 4> FChannels{};
  std::vector<std::uint8_t> FRowBytes;  // one row of the file, uncompressed pictures only
  std::vector<std::uint8_t> FIndices;   // the whole picture, top row first, RLE pictures only
  std::int32_t FRowsRead = 0;
};

}  // namespace

std::unique_ptr<TPictureReader> OpenBitmap(const std::string& path) {
  return std::make_unique<TBmpReader>(path);
}

}  // namespace popuran::picture_detail
