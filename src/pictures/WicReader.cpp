// PNG and JPEG pictures on Windows, through the system's own decoders (the Windows Imaging
// Component): the Windows build has neither libpng nor libjpeg, and these decoders come with
// every Windows (and with wine).
//
// The decoder hands over each row in the layout it keeps the picture in; the conversion to
// 8-bit RGBA is ours and does what the libpng reader of the other builds does, so that a PNG
// gives the same pixels on every build. 16-bit samples are rounded as libpng rounds them, where
// the system's converters may take the high byte (and wine's cannot make 16-bit samples at
// all); fewer bits are widened by repeating them; a palette, its transparency and the colour a
// tRNS chunk makes transparent are read from the file here, whatever the decoder makes of them.
//
// The file's header is read here too, before the decoder sees the file, so that the size
// limits are checked before anything is allocated for the picture: wine's PNG decoder decodes
// the whole picture when it opens the file.
#include <wincodec.h>
#include <windows.h>

#include <array>
#include <cstdio>
#include <optional>
#include <vector>

#include "pictures/PictureReader.h"
#include "platform/Bytes.h"
#include "platform/Com.h"
#include "platform/Stream.h"
#include "platform/Utf16.h"

namespace popuran::picture_detail {

namespace {

const char* FormatName(TPictureFormat format) {
  return format == TPictureFormat::Png ? "PNG" : "JPEG";
}

[[noreturn]] void Damaged(const std::string& path, TPictureFormat format, const std::string& why) {
  throw TPictureError(path,
                      std::string("the ") + FormatName(format) + " file is damaged (" + why + ")");
}

// What a failure of the system's decoder says, in words where the code is a common one.
std::string DecoderFailure(HRESULT result) {
  switch (result) {
    case WINCODEC_ERR_BADHEADER:
      return "the decoder finds its header wrong";
    case WINCODEC_ERR_BADIMAGE:
    case WINCODEC_ERR_BADSTREAMDATA:
      return "the decoder finds its picture data wrong";
    case WINCODEC_ERR_STREAMREAD:
      return "the decoder could not read it to its end";
    case E_OUTOFMEMORY:
      return "out of memory";
    default:
      break;
  }
  char text[64];
  std::snprintf(text, sizeof text, "the decoder fails with error 0x%08lX",
                static_cast<unsigned long>(result));
  return text;
}

// The CRC of PNG chunks (zlib's).
std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t size, std::uint32_t crc = 0xFFFFFFFFu) {
  static const std::array<std::uint32_t, 256> kTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    return table;
  }();
  for (std::size_t i = 0; i < size; ++i) crc = kTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

// libpng's rounding of a 16-bit sample to 8 bits (png_set_scale_16); it also takes the 8-bit
// sample v widened to v * 257 back to v.
std::uint8_t Scale16(std::uint32_t value) {
  return static_cast<std::uint8_t>((value * 255 + 32895) >> 16);
}

// A sample of fewer than 8 bits widened to 8 by repeating its bits, as libpng does.
std::uint32_t Widen(std::uint32_t value, int bits) {
  return value * 255 / ((1u << bits) - 1);
}

constexpr int kPngGrey = 0;
constexpr int kPngRgb = 2;
constexpr int kPngPalette = 3;
constexpr int kPngAlphaBit = 4;

// What the PNG file's own chunks before its pixel data say, read as libpng reads them.
struct TPngHeader {
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  int Depth = 0;
  int Colour = 0;
  bool HasAlpha = false;  // an alpha channel, or a tRNS chunk that was taken
  // A grey or RGB picture's tRNS: the colour made transparent, at the file's depth, with only
  // the bits libpng compares (below 16 bits, the sample's own).
  bool HasKey = false;
  std::array<std::uint32_t, 3> Key{};
  // A palette picture's colours with the alpha of its tRNS; past the palette, black as libpng
  // gives it.
  std::array<TRgba, 256> Palette{};
  std::uint32_t PaletteSize = 0;
};

bool ValidDepth(int colour, int depth) {
  switch (colour) {
    case kPngGrey:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case kPngPalette:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case kPngRgb:
    case kPngGrey | kPngAlphaBit:
    case kPngRgb | kPngAlphaBit:
      return depth == 8 || depth == 16;
    default:
      return false;
  }
}

void ReadHeaderChunk(const std::string& path, const std::uint8_t* d, TPngHeader& header) {
  const auto damaged = [&](const std::string& why) { Damaged(path, TPictureFormat::Png, why); };
  header.Width = GetBigU32(d);
  header.Height = GetBigU32(d + 4);
  header.Depth = d[8];
  header.Colour = d[9];
  if (header.Width == 0 || header.Height == 0 || header.Width > 0x7FFFFFFFu ||
      header.Height > 0x7FFFFFFFu) {
    damaged("IHDR: the width or height is zero or out of range");
  }
  if (!ValidDepth(header.Colour, header.Depth)) {
    damaged("IHDR: invalid colour type and bit depth");
  }
  if (d[10] != 0 || d[11] != 0 || d[12] > 1) {
    damaged("IHDR: unknown compression, filter or interlace method");
  }
  CheckPictureSize(path, header.Width, header.Height);
  header.HasAlpha = (header.Colour & kPngAlphaBit) != 0;
}

// A tRNS chunk, taken when it fits the picture; false when libpng would leave it out.
bool ReadTransparencyChunk(const std::uint8_t* d, std::uint32_t length, TPngHeader& header) {
  if (header.Colour == kPngPalette) {
    if (length == 0 || length > header.PaletteSize) return false;
    for (std::uint32_t i = 0; i < length; ++i) header.Palette[i].A = d[i];
    return true;
  }
  const std::uint32_t samples = header.Colour == kPngGrey ? 1 : 3;
  if (length != 2 * samples) return false;
  const std::uint32_t mask = header.Depth == 16  ? 0xFFFFu
                             : header.Depth == 8 ? 0xFFu
                                                 : (1u << header.Depth) - 1;
  for (std::uint32_t i = 0; i < 3; ++i) {
    header.Key[i] = GetBigU16(d + 2 * (samples == 1 ? 0 : i)) & mask;
  }
  header.HasKey = true;
  return true;
}

// Walks the chunks up to the first IDAT; the size limits are checked as soon as IHDR is read.
// Damage that libpng stops at is damage here too; a tRNS chunk that fails its CRC or does not
// fit the picture is left out, as libpng leaves it out.
TPngHeader ReadPngHeader(const std::string& path) {
  const auto damaged = [&](const std::string& why) { Damaged(path, TPictureFormat::Png, why); };
  TFileStream stream(path);
  TPngHeader header;
  header.Palette.fill(TRgba{0, 0, 0, 255});
  std::uint64_t position = 8;  // past the signature, which OpenPicture has seen
  std::vector<std::uint8_t> data;
  bool seenHeader = false;
  bool seenPalette = false;
  bool seenTransparency = false;
  for (;;) {
    std::uint8_t head[8];
    if (stream.Size() < position + 12) damaged("the file ends too early");
    stream.Seek(position);
    stream.ReadBuffer(head, 8);
    const std::uint32_t length = GetBigU32(head);
    const std::string type(reinterpret_cast<const char*>(head + 4), 4);
    if (length > 0x7FFFFFFFu) damaged(type + ": the chunk's length is out of range");
    if (stream.Size() < position + 12 + length) damaged("the file ends too early");
    position += 12 + std::uint64_t{length};
    if (seenHeader == (type == "IHDR")) damaged(seenHeader ? "IHDR: twice" : "IHDR is missing");
    if (type == "IDAT") break;
    if (type == "IEND") damaged("there is no picture data");
    const bool colourPalette = header.Colour == kPngPalette;
    const bool wanted = type == "IHDR" || (type == "PLTE" && colourPalette) ||
                        (type == "tRNS" && !seenTransparency && !header.HasAlpha);
    if (!wanted) {
      // Only a chunk that a reader may skip (its first letter in lower case) is skipped unread;
      // a palette in a picture without one is a suggestion, and is left to the decoder.
      const bool critical = (head[4] & 0x20) == 0;
      if (critical && type != "PLTE") damaged(type + ": an unknown critical chunk");
      continue;
    }
    if (length > 3 * 256) {
      if (type == "tRNS") continue;  // longer than any palette
      damaged(type + ": invalid");
    }
    data.resize(std::size_t{length} + 4);
    stream.ReadBuffer(data.data(), data.size());
    const std::uint32_t crc = ~Crc32(data.data(), length, Crc32(head + 4, 4));
    if (crc != GetBigU32(data.data() + length)) {
      if (type == "tRNS") continue;
      damaged(type + ": CRC error");
    }
    if (type == "IHDR") {
      if (length != 13) damaged("IHDR: invalid");
      ReadHeaderChunk(path, data.data(), header);
      seenHeader = true;
    } else if (type == "PLTE") {
      if (seenPalette || length == 0 || length % 3 != 0) damaged("PLTE: invalid");
      seenPalette = true;
      header.PaletteSize = std::min<std::uint32_t>(length / 3, 1u << header.Depth);
      for (std::uint32_t i = 0; i < header.PaletteSize; ++i) {
        header.Palette[i] = TRgba{data[3 * i], data[3 * i + 1], data[3 * i + 2], 255};
      }
    } else if (ReadTransparencyChunk(data.data(), length, header)) {
      seenTransparency = true;
      header.HasAlpha = true;
    }
  }
  if (header.Colour == kPngPalette && !seenPalette) damaged("PLTE is missing");
  return header;
}

// Where the JPEG file's frame header gives its size and number of colour components; the size
// limits are checked here.
void ReadJpegHeader(const std::string& path) {
  const auto damaged = [&](const std::string& why) { Damaged(path, TPictureFormat::Jpeg, why); };
  TFileStream stream(path);
  std::uint64_t position = 2;  // past the start marker, which OpenPicture has seen
  const auto byteAt = [&](std::uint64_t at) {
    if (at >= stream.Size()) damaged("the file ends before its frame header");
    std::uint8_t byte = 0;
    stream.Seek(at);
    stream.ReadBuffer(&byte, 1);
    return byte;
  };
  for (;;) {
    if (byteAt(position) != 0xFF) damaged("a marker is missing before its frame header");
    std::uint8_t marker = 0xFF;
    while (marker == 0xFF) marker = byteAt(++position);  // fill bytes
    ++position;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // markers alone
    if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA) {
      damaged("there is no frame header before its picture data");
    }
    const std::uint32_t length = std::uint32_t{byteAt(position)} << 8 | byteAt(position + 1);
    if (length < 2) damaged("a marker's length is out of range");
    // The start-of-frame markers: C0 to CF except C4 (Huffman tables), C8 and CC (arithmetic
    // coding's).
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (length < 8) damaged("its frame header is too short");
      const std::uint32_t height = std::uint32_t{byteAt(position + 3)} << 8 | byteAt(position + 4);
      const std::uint32_t width = std::uint32_t{byteAt(position + 5)} << 8 | byteAt(position + 6);
      const std::uint8_t components = byteAt(position + 7);
      if (components == 4) throw TPictureError(path, kCmykJpegRefusal);
      if (width == 0 || height == 0) damaged("its frame header gives no size");
      CheckPictureSize(path, width, height);
      return;
    }
    position += length;
  }
}

// How the decoder keeps a picture's rows: which of its layouts, how many bits a sample and how
// many samples a pixel, and where red, green, blue and alpha are among them (-1: no alpha).
enum class TSamples { Grey, Indexed, Colour };
struct TLayout {
  const GUID* Format;
  int Bits;
  int PerPixel;
  TSamples Kind;
  std::array<int, 4> Order;
};

// The layouts the system's PNG and JPEG decoders give (PNG's colour types and depths, JPEG's
// grey and colour); 16-bit samples are kept in the machine's (little-endian) order.
const TLayout kLayouts[] = {
    {&GUID_WICPixelFormatBlackWhite, 1, 1, TSamples::Grey, {0, 0, 0, -1}},
    {&GUID_WICPixelFormat2bppGray, 2, 1, TSamples::Grey, {0, 0, 0, -1}},
    {&GUID_WICPixelFormat4bppGray, 4, 1, TSamples::Grey, {0, 0, 0, -1}},
    {&GUID_WICPixelFormat8bppGray, 8, 1, TSamples::Grey, {0, 0, 0, -1}},
    {&GUID_WICPixelFormat16bppGray, 16, 1, TSamples::Grey, {0, 0, 0, -1}},
    {&GUID_WICPixelFormat1bppIndexed, 1, 1, TSamples::Indexed, {0, 0, 0, -1}},
    {&GUID_WICPixelFormat2bppIndexed, 2, 1, TSamples::Indexed, {0, 0, 0, -1}},
    {&GUID_WICPixelFormat4bppIndexed, 4, 1, TSamples::Indexed, {0, 0, 0, -1}},
    {&GUID_WICPixelFormat8bppIndexed, 8, 1, TSamples::Indexed, {0, 0, 0, -1}},
    {&GUID_WICPixelFormat24bppBGR, 8, 3, TSamples::Colour, {2, 1, 0, -1}},
    {&GUID_WICPixelFormat24bppRGB, 8, 3, TSamples::Colour, {0, 1, 2, -1}},
    {&GUID_WICPixelFormat32bppBGR, 8, 4, TSamples::Colour, {2, 1, 0, -1}},
    {&GUID_WICPixelFormat32bppBGRA, 8, 4, TSamples::Colour, {2, 1, 0, 3}},
    {&GUID_WICPixelFormat32bppRGBA, 8, 4, TSamples::Colour, {0, 1, 2, 3}},
    {&GUID_WICPixelFormat48bppRGB, 16, 3, TSamples::Colour, {0, 1, 2, -1}},
    {&GUID_WICPixelFormat48bppBGR, 16, 3, TSamples::Colour, {2, 1, 0, -1}},
    {&GUID_WICPixelFormat64bppRGBA, 16, 4, TSamples::Colour, {0, 1, 2, 3}},
    {&GUID_WICPixelFormat64bppBGRA, 16, 4, TSamples::Colour, {2, 1, 0, 3}},
};

const TLayout* FindLayout(const GUID& format) {
  for (const TLayout& layout : kLayouts) {
    if (IsEqualGUID(*layout.Format, format)) return &layout;
  }
  return nullptr;
}

// Sample i of a row: 16 bits little-endian, 8 bits, or fewer packed from the top bit down.
std::uint32_t SampleAt(const std::uint8_t* row, std::size_t i, int bits) {
  if (bits == 16) return std::uint32_t{row[2 * i]} | std::uint32_t{row[2 * i + 1]} << 8;
  if (bits == 8) return row[i];
  const std::size_t bit = i * static_cast<std::size_t>(bits);
  return (row[bit / 8] >> (8 - bits - static_cast<int>(bit % 8))) & ((1u << bits) - 1);
}

class TWicReader : public TPictureReader {
 public:
  TWicReader(const std::string& path, TPictureFormat format, std::optional<TPngHeader> png)
      : FPath(path), FFormat(format), FPng(std::move(png)) {
    if (!FApartment.Usable()) Unavailable(FApartment.Result());
    HRESULT result = ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IWICImagingFactory, FFactory.ReceiveVoid());
    if (FAILED(result)) Unavailable(result);
    const GUID& container =
        format == TPictureFormat::Png ? GUID_ContainerFormatPng : GUID_ContainerFormatJpeg;
    result = FFactory->CreateDecoder(container, nullptr, FDecoder.Receive());
    if (FAILED(result)) Unavailable(result);
    Check(FFactory->CreateStream(FStream.Receive()));
    result = FStream->InitializeFromFilename(Utf8ToWide(path).c_str(), GENERIC_READ);
    if (FAILED(result)) throw TOpenError(path);
    Check(FDecoder->Initialize(FStream.Get(), WICDecodeMetadataCacheOnDemand));
    Check(FDecoder->GetFrame(0, FFrame.Receive()));
    UINT width = 0;
    UINT height = 0;
    Check(FFrame->GetSize(&width, &height));
    CheckPictureSize(path, width, height);
    if (FPng && (width != FPng->Width || height != FPng->Height)) {
      Damaged(path, format, "the decoder finds another size than its header gives");
    }
    FInfo = TPictureInfo{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
                         FPng && FPng->HasAlpha, format};
    ChooseLayout();
    const auto bitsPerPixel = static_cast<std::size_t>(FLayout->Bits * FLayout->PerPixel);
    FRow.resize((std::size_t{width} * bitsPerPixel + 7) / 8);
  }

  const TPictureInfo& Info() const override { return FInfo; }

  void ReadRow(std::span<TRgba> row) override {
    const std::int32_t y = FRowsRead;
    CheckRowRequest(FPath, FInfo, row.size(), FRowsRead);
    const WICRect rect{0, y, FInfo.Width, 1};
    const auto stride = static_cast<UINT>(FRow.size());
    Check(FSource->CopyPixels(&rect, stride, stride, FRow.data()));
    for (std::size_t x = 0; x < row.size(); ++x) row[x] = Pixel(x);
  }

 private:
  [[noreturn]] void Unavailable(HRESULT result) const {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    throw TPictureError(FPath, std::string("the system cannot read ") + FormatName(FFormat) +
                                   " pictures here (error " + code + ")");
  }

  void Check(HRESULT result) const {
    if (FAILED(result)) Damaged(FPath, FFormat, DecoderFailure(result));
  }

  void ChooseLayout() {
    WICPixelFormatGUID format{};
    Check(FFrame->GetPixelFormat(&format));
    if (IsEqualGUID(format, GUID_WICPixelFormat32bppCMYK)) {
      throw TPictureError(FPath, kCmykJpegRefusal);
    }
    FLayout = FindLayout(format);
    FSource = FFrame.Get();
    if (FLayout == nullptr) {
      // Not one of the layouts PNG and JPEG decode to: the system converts it.
      Check(FFactory->CreateFormatConverter(FConverter.Receive()));
      Check(FConverter->Initialize(FFrame.Get(), GUID_WICPixelFormat32bppRGBA,
                                   WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom));
      FLayout = FindLayout(GUID_WICPixelFormat32bppRGBA);
      FSource = FConverter.Get();
    }
    if (FLayout->Kind != TSamples::Indexed) return;
    if (FPng && FPng->Colour == kPngPalette) {
      FPalette = FPng->Palette;
      return;
    }
    // Indices into a palette the decoder made itself (wine's, for a grey picture with tRNS).
    FPalette.fill(TRgba{0, 0, 0, 255});
    TComPtr<IWICPalette> palette;
    Check(FFactory->CreatePalette(palette.Receive()));
    Check(FFrame->CopyPalette(palette.Get()));
    std::array<WICColor, 256> colours{};
    UINT count = 0;
    Check(palette->GetColors(static_cast<UINT>(colours.size()), colours.data(), &count));
    for (UINT i = 0; i < count && i < colours.size(); ++i) {
      const WICColor c = colours[i];  // 0xAARRGGBB
      FPalette[i] = TRgba{static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                          static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 24)};
    }
  }

  // Pixel x of the row read last, as libpng gives it.
  TRgba Pixel(std::size_t x) const {
    const TLayout& layout = *FLayout;
    std::array<std::uint32_t, 4> v{};  // red, green, blue, alpha at `bits`
    int bits = layout.Bits;
    if (layout.Kind == TSamples::Indexed) {
      const TRgba& c = FPalette[SampleAt(FRow.data(), x, bits)];
      v = {c.R, c.G, c.B, c.A};
      bits = 8;
    } else {
      const std::size_t first = x * static_cast<std::size_t>(layout.PerPixel);
      for (std::size_t c = 0; c < 3; ++c) {
        v[c] = SampleAt(FRow.data(), first + static_cast<std::size_t>(layout.Order[c]), bits);
      }
      v[3] = layout.Order[3] < 0
                 ? (1u << bits) - 1
                 : SampleAt(FRow.data(), first + static_cast<std::size_t>(layout.Order[3]), bits);
      if (bits < 8) {
        for (std::uint32_t& s : v) s = Widen(s, bits);
        bits = 8;
      }
    }
    if (FPng && (FPng->Colour == kPngGrey || FPng->Colour == kPngRgb)) {
      // Transparent only where the file's own tRNS says so: a decoder may take a tRNS that
      // libpng leaves out (wine's takes one that fails its CRC) and give its own alpha.
      v[3] = FPng->HasKey && MatchesKey(v, bits) ? 0 : (1u << bits) - 1;
    }
    if (bits == 16) return TRgba{Scale16(v[0]), Scale16(v[1]), Scale16(v[2]), Scale16(v[3])};
    return TRgba{static_cast<std::uint8_t>(v[0]), static_cast<std::uint8_t>(v[1]),
                 static_cast<std::uint8_t>(v[2]), static_cast<std::uint8_t>(v[3])};
  }

  // Whether the colour (8 or 16 bits a sample) is the tRNS colour, compared as libpng compares
  // it: at the file's depth, which is the decoder's too; samples below 8 bits are widened on
  // both sides alike.
  bool MatchesKey(const std::array<std::uint32_t, 4>& v, int bits) const {
    for (std::size_t c = 0; c < 3; ++c) {
      std::uint32_t key = FPng->Key[c];
      if (FPng->Depth < 8) key = Widen(key, FPng->Depth);
      if (FPng->Depth == 16 && bits == 8) key = Scale16(key);
      if (FPng->Depth <= 8 && bits == 16) key *= 257;
      if (v[c] != key) return false;
    }
    return true;
  }

  std::string FPath;
  TPictureFormat FFormat;
  std::optional<TPngHeader> FPng;
  // Before the objects, so that it ends after every one of them is released.
  TComApartment FApartment;
  TComPtr<IWICImagingFactory> FFactory;
  TComPtr<IWICStream> FStream;
  TComPtr<IWICBitmapDecoder> FDecoder;
  TComPtr<IWICBitmapFrameDecode> FFrame;
  TComPtr<IWICFormatConverter> FConverter;
  IWICBitmapSource* FSource = nullptr;  // the frame or the converter, owned above
  const TLayout* FLayout = nullptr;
  std::array<TRgba, 256> FPalette{};
  TPictureInfo FInfo{};
  std::vector<std::uint8_t> FRow;  // one row as the decoder keeps it
  std::int32_t FRowsRead = 0;
};

}  // namespace

std::unique_ptr<TPictureReader> OpenPng(const std::string& path) {
  return std::make_unique<TWicReader>(path, TPictureFormat::Png, ReadPngHeader(path));
}

std::unique_ptr<TPictureReader> OpenJpeg(const std::string& path) {
  ReadJpegHeader(path);
  return std::make_unique<TWicReader>(path, TPictureFormat::Jpeg, std::nullopt);
}

}  // namespace popuran::picture_detail
