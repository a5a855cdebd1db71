// The readers of the user's pictures: every kind of PNG, JPEG and BMP the reader takes, made here
// at test time with its expected pixels, and damaged or absurd files with the error each gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "pictures/PictureReader.h"
#include "pictures/PictureReading.h"
#include "support/BmpFiles.h"
#include "support/TempDir.h"

#ifdef POPURAN_TEST_PNG
#include <png.h>
#include <zlib.h>
#endif
#ifdef POPURAN_TEST_JPEG
#include <cstdio>
// jpeglib.h expects size_t and FILE to be declared before it.
#include <jpeglib.h>
#endif

namespace popuran {

// Found by GoogleTest next to TRgba, so that a mismatch shows the channels.
inline void PrintTo(const TRgba& p, std::ostream* out) {
  *out << "(" << int{p.R} << "," << int{p.G} << "," << int{p.B} << "," << int{p.A} << ")";
}

namespace {

using test::Bytes;
using test::MakeBmp;
using test::Put16;
using test::Put32;
using test::ReadAll;
using test::TBmpFile;
using test::TReadPicture;
using test::TTempDir;

// Opaque primaries and extremes used as expected pixels; alpha 255 is what the reader gives when a
// layout has no alpha.
constexpr TRgba kRed{255, 0, 0, 255};
constexpr TRgba kGreen{0, 255, 0, 255};
constexpr TRgba kBlue{0, 0, 255, 255};
constexpr TRgba kBlack{0, 0, 0, 255};
constexpr TRgba kWhite{255, 255, 255, 255};
// kC0, kC1 and kC2 are the colours of kThreeColours read as 0xRRGGBB, so in the cases below index
// i of that table reads as kCi.
constexpr TRgba kC0{0x10, 0x20, 0x30, 255};
constexpr TRgba kC1{0x40, 0x50, 0x60, 255};
constexpr TRgba kC2{0x70, 0x80, 0x90, 255};
const std::vector<std::uint32_t> kThreeColours{0x102030, 0x405060, 0x708090};

// One bitmap case: the file MakeBmp builds from File, the pixels it must read as, and whether the
// reader must report alpha.
struct TBmpCase {
  const char* Name;
  TBmpFile File;
  std::vector<TRgba> Expected;  // top row first
  bool HasAlpha = false;
};

// Each case is written to disk, read in full through ReadAll, and checked for format, size, alpha
// flag and every pixel. In the 1-bit case the first stored row is the bottom one: 0x40 gives bits
// 0,1,0, so black, white, black; 0xA0 gives 1,0,1 for the top row, which comes first in Expected.
// In the 4-bit case 0x21 gives indices 2 then 1 (blue, green), and 0x05 gives 0 then 5 (red, then
// black).
TEST(PictureReader, ReadsEveryBitmapLayoutTopRowFirst) {
  // A negative Height means the rows are stored top-down, so they come out in file order;
  // otherwise the last stored row is read first. Each stored row is padded to a multiple of four
  // bytes, which is why the 24-bit rows of six bytes carry two zeros.
  const std::vector<TBmpCase> cases = {
      {"1 bit, bottom-up",
       {.Width = 3,
        .Height = 2,
        .Bits = 1,
        .Table = {0x000000, 0xFFFFFF},
        .Pixels = {0x40, 0, 0, 0, 0xA0, 0, 0, 0}},
       {kWhite, kBlack, kWhite, kBlack, kWhite, kBlack}},
      // Index 5 lies past the three-entry table: black.
      {"4 bit, short colour table",
       {.Width = 4,
        .Height = 1,
        .Bits = 4,
        .Table = {0xFF0000, 0x00FF00, 0x0000FF},
        .Pixels = {0x21, 0x05, 0, 0}},
       {kBlue, kGreen, kRed, kBlack}},
      {"8 bit, top-down",
       {.Width = 2,
        .Height = -2,
        .Bits = 8,
        .Table = kThreeColours,
        .Pixels = {0, 1, 0, 0, 2, 0, 0, 0}},
       {kC0, kC1, kC2, kC0}},
      {"16 bit, default 5-5-5",
       {.Width = 2, .Height = 1, .Bits = 16, .Pixels = {0x00, 0x7C, 0xFF, 0x03}},
       {kRed, TRgba{0, 255, 255, 255}}},
      // 32 of 63 and 16 of 31 widen to the nearest 8-bit value.
      {"16 bit, 5-6-5 bit fields after the header",
       {.Width = 2,
        .Height = 1,
        .Bits = 16,
        .Compression = 3,
        .Masks = {0xF800, 0x07E0, 0x001F},
        .Pixels = {0x00, 0xF8, 0x10, 0x04}},
       {kRed, TRgba{0, 130, 132, 255}}},
      {"24 bit, bottom-up with padding",
       {.Width = 2,
        .Height = 2,
        .Bits = 24,
        .Pixels = {9, 8, 7, 12, 11, 10, 0, 0, 3, 2, 1, 6, 5, 4, 0, 0}},
       {TRgba{1, 2, 3, 255}, TRgba{4, 5, 6, 255}, TRgba{7, 8, 9, 255}, TRgba{10, 11, 12, 255}}},
      // The fourth byte of a plain 32-bit pixel is not alpha.
      {"32 bit, default BGRX",
       {.Width = 1, .Height = 2, .Bits = 32, .Pixels = {6, 5, 4, 0x77, 3, 2, 1, 0x77}},
       {TRgba{1, 2, 3, 255}, TRgba{4, 5, 6, 255}}},
      {"32 bit, V5 header with an alpha mask",
       {.HeaderSize = 124,
        .Width = 2,
        .Height = 1,
        .Bits = 32,
        .Compression = 3,
        .Masks = {0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000},
        .Pixels = {3, 2, 1, 0x80, 6, 5, 4, 0x00}},
       {TRgba{1, 2, 3, 128}, TRgba{4, 5, 6, 0}},
       true},
      {"32 bit, V4 header, masks in RGBA order",
       {.HeaderSize = 108,
        .Width = 1,
        .Height = 1,
        .Bits = 32,
        .Compression = 3,
        .Masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},
        .Pixels = {1, 2, 3, 200}},
       {TRgba{1, 2, 3, 200}},
       true},
      // Bottom row: a run of four; top row: three literal indices (padded) and a run of one.
      {"RLE8",
       {.Width = 4,
        .Height = 2,
        .Bits = 8,
        .Compression = 1,
        .Table = kThreeColours,
        .Pixels = {4, 1, 0, 0, 0, 3, 0, 1, 0, 0, 1, 1, 0, 1}},
       {kC0, kC1, kC0, kC1, kC1, kC1, kC1, kC1}},
      // Bottom row: a run alternating 1 and 2; top row: three literal nibbles and a run of one.
      {"RLE4",
       {.Width = 4,
        .Height = 2,
        .Bits = 4,
        .Compression = 2,
        .Table = kThreeColours,
        .Pixels = {4, 0x12, 0, 0, 0, 3, 0x21, 0x00, 1, 0x00, 0, 1}},
       {kC2, kC1, kC0, kC0, kC1, kC2, kC1, kC2}},
      // A move of one right and one up skips pixels, which keep index 0.
      {"RLE8 with a move",
       {.Width = 3,
        .Height = 2,
        .Bits = 8,
        .Compression = 1,
        .Table = kThreeColours,
        .Pixels = {0, 2, 1, 1, 2, 2, 0, 1}},
       {kC0, kC2, kC2, kC0, kC0, kC0}},
  };
  // One folder and one path serve every case in turn.
  TTempDir folder;
  for (const auto& c : cases) {
    // Names the failing case in GoogleTest's output, since every case shares these checks.
    SCOPED_TRACE(c.Name);
    const std::string path = folder / "picture.bmp";
    test::WriteBytes(path, MakeBmp(c.File));
    const TReadPicture picture = ReadAll(path);
    EXPECT_EQ(picture.Info.Format, TPictureFormat::Bitmap);
    EXPECT_EQ(picture.Info.Width, c.File.Width);
    // The reported height is the row count whether the rows were stored bottom-up or top-down.
    EXPECT_EQ(picture.Info.Height, c.File.Height < 0 ? -c.File.Height : c.File.Height);
    EXPECT_EQ(picture.Info.HasAlpha, c.HasAlpha);
    EXPECT_EQ(picture.Pixels, c.Expected);
  }
}

#ifdef POPURAN_TEST_PNG

// A PNG written with libpng's classic interface, which reaches every colour type, depth and
// interlacing. Rows are the raw packed bytes.
struct TPngFile {
  // Fields follow IHDR and the optional chunks; the picture's height is the number of Rows.
  int ColourType = PNG_COLOR_TYPE_RGB;
  int Depth = 8;
  bool Interlaced = false;
  std::uint32_t Width = 1;
  std::vector<Bytes> Rows{};
  std::vector<png_color> Palette{};
  Bytes PaletteAlpha{};                           // tRNS of a palette picture
  std::vector<png_color_16> TransparentColour{};  // tRNS of a grey or RGB picture
};

// libpng's write callback: the Bytes given to png_set_write_fn comes back as the io pointer, and
// each chunk of output is appended to it.
void AppendPngBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* bytes = static_cast<Bytes*>(png_get_io_ptr(png));
  bytes->insert(bytes->end(), data, data + length);
}
// Nothing is buffered outside the vector, so a flush has nothing to do.
void FlushPngBytes(png_structp) {}

// Builds the whole file in memory with libpng so that every case is a real encoder's output; the
// reader under test sees only the resulting bytes.
Bytes MakePng(const TPngFile& file) {
  Bytes bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &bytes, AppendPngBytes, FlushPngBytes);
  // Filtering and compression are left to libpng; only the header's size, depth, colour type and
  // interlacing come from the case.
  png_set_IHDR(png, info, file.Width, static_cast<png_uint_32>(file.Rows.size()), file.Depth,
               file.ColourType, file.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // PLTE and tRNS are written only when the case gives them, so a plain RGB or grey case has
  // neither.
  if (!file.Palette.empty()) {
    png_set_PLTE(png, info, file.Palette.data(), static_cast<int>(file.Palette.size()));
  }
  if (!file.PaletteAlpha.empty()) {
    png_set_tRNS(png, info, file.PaletteAlpha.data(), static_cast<int>(file.PaletteAlpha.size()),
                 nullptr);
  }
  if (!file.TransparentColour.empty()) {
    png_set_tRNS(png, info, nullptr, 0, file.TransparentColour.data());
  }
  // The header and the chunks set above must be written before the image data.
  png_write_info(png, info);
  // png_write_image takes non-const row pointers, so the rows are copied rather than pointing into
  // the const case.
  std::vector<Bytes> rows = file.Rows;
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  // With Adam7 set, libpng splits these whole rows into the seven passes itself.
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

// A varied picture for the interlaced case: Adam7 spreads neighbouring pixels over passes.
TRgba Pattern(std::uint32_t x, std::uint32_t y) {
  // The casts wrap modulo 256, so larger coordinates still give valid bytes; at x = 8, y = 6, red
  // is 8 × 29 + 42 = 274, stored as 18.
  return TRgba{static_cast<std::uint8_t>(x * 29 + y * 7), static_cast<std::uint8_t>(y * 31),
               static_cast<std::uint8_t>(x * y * 13), 255};
}

struct TPngCase {
  const char* Name;
  TPngFile File;
  std::vector<TRgba> Expected;
  bool HasAlpha = false;
};

// Every PNG colour type is read as 8-bit RGBA. Grey 2 packs 0x1B as 0, 1, 2, 3, widened to 0, 85,
// 170, 255. 16-bit samples keep their high byte, so 0x8000 reads as 128 and 0xFFFF as 255. The
// transparent colour's fields are index, red, green, blue and grey, so (1, 2, 3) is the colour
// made transparent.
TEST(PictureReader, ReadsEveryPngColourTypeAndDepthAsRgba) {
  // Nine columns are more than one 8-pixel Adam7 block, and every pixel differs, so a misplaced
  // pass would show.
  TPngFile interlaced{.Interlaced = true, .Width = 9};
  std::vector<TRgba> interlacedPixels;
  for (std::uint32_t y = 0; y < 7; ++y) {
    Bytes row;
    for (std::uint32_t x = 0; x < 9; ++x) {
      const TRgba p = Pattern(x, y);
      row.insert(row.end(), {p.R, p.G, p.B});
      interlacedPixels.push_back(p);
    }
    interlaced.Rows.push_back(row);
  }
  const std::vector<TPngCase> cases = {
      {"RGBA 8",
       {.ColourType = PNG_COLOR_TYPE_RGBA,
        .Width = 2,
        .Rows = {{255, 0, 0, 255, 0, 255, 0, 128}, {0, 0, 255, 0, 10, 20, 30, 40}}},
       {kRed, TRgba{0, 255, 0, 128}, TRgba{0, 0, 255, 0}, TRgba{10, 20, 30, 40}},
       true},
      {"RGB 8",
       {.Width = 2, .Rows = {{1, 2, 3, 250, 251, 252}}},
       {TRgba{1, 2, 3, 255}, TRgba{250, 251, 252, 255}}},
      {"RGB 8 with a transparent colour",
       {.Width = 2, .Rows = {{1, 2, 3, 250, 251, 252}}, .TransparentColour = {{0, 1, 2, 3, 0}}},
       {TRgba{1, 2, 3, 0}, TRgba{250, 251, 252, 255}},
       true},
      {"grey 8",
       {.ColourType = PNG_COLOR_TYPE_GRAY, .Width = 3, .Rows = {{0, 128, 255}}},
       {kBlack, TRgba{128, 128, 128, 255}, kWhite}},
      {"grey 1",
       {.ColourType = PNG_COLOR_TYPE_GRAY, .Depth = 1, .Width = 3, .Rows = {{0xA0}, {0x40}}},
       {kWhite, kBlack, kWhite, kBlack, kWhite, kBlack}},
      {"grey 2",
       {.ColourType = PNG_COLOR_TYPE_GRAY, .Depth = 2, .Width = 4, .Rows = {{0x1B}}},
       {kBlack, TRgba{85, 85, 85, 255}, TRgba{170, 170, 170, 255}, kWhite}},
      {"grey and alpha 8",
       {.ColourType = PNG_COLOR_TYPE_GRAY_ALPHA, .Width = 2, .Rows = {{100, 200, 50, 0}}},
       {TRgba{100, 100, 100, 200}, TRgba{50, 50, 50, 0}},
       true},
      {"grey and alpha 16",
       {.ColourType = PNG_COLOR_TYPE_GRAY_ALPHA,
        .Depth = 16,
        .Width = 1,
        .Rows = {{0x80, 0x00, 0xFF, 0xFF}}},
       {TRgba{128, 128, 128, 255}},
       true},
      {"RGB 16",
       {.Depth = 16,
        .Width = 2,
        .Rows = {{0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0xFF, 0xFF}}},
       {TRgba{255, 128, 0, 255}, TRgba{64, 0, 255, 255}}},
      {"RGBA 16",
       {.ColourType = PNG_COLOR_TYPE_RGBA,
        .Depth = 16,
        .Width = 1,
        .Rows = {{0xFF, 0xFF, 0x00, 0x00, 0x80, 0x00, 0x40, 0x00}}},
       {TRgba{255, 0, 128, 64}},
       true},
      // Index 2 lies past the two tRNS entries: opaque.
      {"palette 4 with tRNS",
       {.ColourType = PNG_COLOR_TYPE_PALETTE,
        .Depth = 4,
        .Width = 3,
        .Rows = {{0x01, 0x20}},
        .Palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}},
        .PaletteAlpha = {0, 128}},
       {TRgba{10, 20, 30, 0}, TRgba{40, 50, 60, 128}, TRgba{70, 80, 90, 255}},
       true},
      {"palette 8",
       {.ColourType = PNG_COLOR_TYPE_PALETTE,
        .Width = 2,
        .Rows = {{1, 0}},
        .Palette = {{10, 20, 30}, {40, 50, 60}}},
       {TRgba{40, 50, 60, 255}, TRgba{10, 20, 30, 255}}},
      {"RGB 8, interlaced", interlaced, interlacedPixels},
  };
  // Same loop as for bitmaps: write, read everything, compare.
  TTempDir folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = folder / "picture.png";
    test::WriteBytes(path, MakePng(c.File));
    const TReadPicture picture = ReadAll(path);
    EXPECT_EQ(picture.Info.Format, TPictureFormat::Png);
    EXPECT_EQ(picture.Info.Width, static_cast<std::int32_t>(c.File.Width));
    // Height is the number of rows the case wrote.
    EXPECT_EQ(picture.Info.Height, static_cast<std::int32_t>(c.File.Rows.size()));
    EXPECT_EQ(picture.Info.HasAlpha, c.HasAlpha);
    EXPECT_EQ(picture.Pixels, c.Expected);
  }
}

// A small valid PNG to damage.
Bytes SmallPng() {
  // Two rows of two RGB pixels, 8 bits deep.
  return MakePng({.Width = 2, .Rows = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 1, 2, 3}}});
}

// The PNG with its IHDR's width replaced and the chunk's CRC made right again, so only the
// size is wrong.
// The small PNG with another size in its header, interlaced or not; its pixel data is the small
// picture's.
Bytes PngWithWidth(std::uint32_t width, std::uint32_t height = 0, bool interlaced = false) {
  // IHDR's data starts at byte 16: eight signature bytes, then the chunk's four-byte length and
  // four-byte type. Width and height are big-endian.
  Bytes bytes = SmallPng();
  for (int i = 0; i < 4; ++i) bytes[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
  // A height of 0 keeps the small picture's two rows.
  if (height != 0) {
    for (int i = 0; i < 4; ++i) bytes[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
  }
  // Byte 28 is IHDR's interlace method; 1 selects Adam7.
  if (interlaced) bytes[28] = 1;
  // The CRC covers the chunk's type and data, 4 + 13 = 17 bytes from byte 12, and is stored
  // big-endian at byte 29 right after them, so the header passes libpng's check and only its size
  // is refused.
  const auto crc = static_cast<std::uint32_t>(crc32(0, bytes.data() + 12, 17));
  for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  return bytes;
}

#endif  // POPURAN_TEST_PNG

#ifdef POPURAN_TEST_JPEG

// For the 19 × 11 test picture the values stay below 256 (at most 18 × 12 + 10 × 3 = 246 and 10 ×
// 14 = 140), so nothing wraps; blue is fixed at 128.
TRgba Gradient(int x, int y, bool grey) {
  const auto v = static_cast<std::uint8_t>(x * 12 + y * 3);
  if (grey) return TRgba{v, v, v, 255};
  return TRgba{v, static_cast<std::uint8_t>(y * 14), 128, 255};
}

// A JPEG of the gradient, written with libjpeg; progressive with libjpeg's usual scan script.
Bytes MakeJpeg(int width, int height, bool grey, bool progressive) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // The error manager must be attached before jpeg_create_compress.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* memory = nullptr;
  unsigned long size = 0;
  // libjpeg grows the output buffer and reports it through memory and size; it is released with
  // std::free below.
  jpeg_mem_dest(&info, &memory, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // jpeg_set_defaults reads in_color_space, so it must come after the colour space is set.
  jpeg_set_defaults(&info);
  // Quality 95 keeps the compression loss within the tolerance the test accepts.
  jpeg_set_quality(&info, 95, TRUE);
  // Must follow jpeg_set_defaults, which would otherwise reset the scan script.
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  // One row of interleaved samples: one per pixel for grey, three for colour.
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width * info.input_components));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const TRgba p = Gradient(x, y, grey);
      if (grey) {
        row[x] = p.R;
      } else {
        row[3 * x] = p.R;
        row[3 * x + 1] = p.G;
        row[3 * x + 2] = p.B;
      }
    }
    // Rows are handed over one at a time.
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  // Flushes the last of the data into memory and sets size.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // Copies the output before the libjpeg-allocated buffer is freed.
  Bytes bytes(memory, memory + size);
  std::free(memory);
  return bytes;
}

// JPEG is lossy, so each pixel is compared with a bound on its largest channel error instead of
// exactly.
TEST(PictureReader, ReadsBaselineAndProgressiveJpegWithinTheLossOfCompression) {
  struct TJpegCase {
    const char* Name;
    bool Grey;
    bool Progressive;
  };
  const std::vector<TJpegCase> cases = {
      {"colour, baseline", false, false},
      {"colour, progressive", false, true},
      {"grey, baseline", true, false},
      {"grey, progressive", true, true},
  };
  // Not a whole number of 16-pixel blocks either way.
  constexpr int kWidth = 19;
  // With 2 × 2 chroma subsampling a colour block is 16 pixels, so 19 and 11 leave partial blocks
  // on both edges.
  constexpr int kHeight = 11;
  TTempDir folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = folder / "picture.jpg";
    test::WriteBytes(path, MakeJpeg(kWidth, kHeight, c.Grey, c.Progressive));
    const TReadPicture picture = ReadAll(path);
    EXPECT_EQ(picture.Info.Format, TPictureFormat::Jpeg);
    EXPECT_EQ(picture.Info.Width, kWidth);
    EXPECT_EQ(picture.Info.Height, kHeight);
    EXPECT_FALSE(picture.Info.HasAlpha);
    // Largest absolute channel difference over the whole picture for this case.
    int worst = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const TRgba want = Gradient(x, y, c.Grey);
        const TRgba got = picture.Pixels[static_cast<std::size_t>(y * kWidth + x)];
        // A failed ASSERT returns from the whole test, so any later cases are not run.
        ASSERT_EQ(got.A, 255);
        worst = std::max(
            {worst, std::abs(got.R - want.R), std::abs(got.G - want.G), std::abs(got.B - want.B)});
      }
    }
    // Up to 8 of 255 is accepted as compression loss.
    EXPECT_LE(worst, 8);
  }
}

#endif  // POPURAN_TEST_JPEG

// A file that is not a readable picture, and a distinctive part of what the error says.
struct TBadCase {
  const char* Name;
  // Builds the file's bytes when the case is run; every string in Says must appear in the error.
  std::function<Bytes()> Make;
  std::vector<std::string> Says;
};

// An 8-bit RLE bitmap with the three-colour table, for the run and move errors below.
Bytes Rle8(std::int32_t width, std::int32_t height, Bytes data) {
  return MakeBmp({.Width = width,
                  .Height = height,
                  .Bits = 8,
                  .Compression = 1,
                  .Table = kThreeColours,
                  .Pixels = std::move(data)});
}

// Each file must be refused with a TPictureError that starts with the path and holds every listed
// part.
TEST(PictureReader, RefusesDamagedAndAbsurdFilesNamingTheFileAndWhatIsAccepted) {
  // Shared tail of the size errors, so width and pixel-count limits are checked against the same
  // words.
  const std::string tooBig = "on a side and 100 million pixels are accepted";
  std::vector<TBadCase> cases = {
      {"text",
       [] { return Bytes{'h', 'e', 'l', 'l', 'o', '\n'}; },
       {"not a picture popuran can read (PNG, JPEG or BMP)"}},
      {"empty", [] { return Bytes{}; }, {"not a picture popuran can read"}},
      {"BMP ending in its header",
       [] {
         // The two-byte BM mark followed by two bytes, far short of a header.
         return Bytes{'B', 'M', 0, 0};
       },
       {"BMP file is damaged", "ends inside its header"}},
      {"BMP with an OS/2 header",
       [] { return MakeBmp({.HeaderSize = 12, .Pixels = Bytes(20)}); },
       {"header of 12 bytes", "(40, 108 or 124 bytes)"}},
      {"BMP of 2 bits",
       [] {
         // Only 1, 4 and 8 bits take a colour table; 2 is refused even without compression.
         return MakeBmp({.Bits = 2, .Pixels = {0, 0, 0, 0}});
       },
       {"2 bits per pixel with compression 0 is not accepted", "1, 4 or 8 bits"}},
      {"BMP 70000 wide",
       [] { return MakeBmp({.Width = 70000, .Height = 10}); },
       {"the picture is 70000 × 10 pixels; at most 65535 " + tooBig}},
      {"BMP of 400 million pixels",
       [] { return MakeBmp({.Width = 20000, .Height = -20000}); },
       {"the picture is 20000 × 20000 pixels", tooBig}},
      {"BMP without pixels",
       [] { return MakeBmp({.Width = 0, .Height = 5}); },
       {"the picture is 0 × 5 pixels"}},
      {"BMP shorter than its rows",
       [] {
         return MakeBmp({.Width = 2, .Height = 2, .Pixels = {1, 2, 3, 4, 5, 6, 7, 8}});
       },
       {"shorter than its pixels need"}},
      {"BMP with scattered mask bits",
       [] {
         // The red mask 0xF0F0 has a gap between its two groups of bits.
         return MakeBmp({.Bits = 16,
                         .Compression = 3,
                         .Masks = {0xF0F0, 0x0F00, 0x000F},
                         .Pixels = {0, 0, 0, 0}});
       },
       {"not one block of bits"}},
      {"RLE8 run past its row",
       [] {
         // A run of three in a row two pixels wide.
         return Rle8(2, 1, {3, 1, 0, 1});
       },
       {"an RLE run goes past the end of its row"}},
      {"RLE8 literal run past its row",
       [] {
         // A literal run of three in a two-pixel row, padded to an even length.
         return Rle8(2, 1, {0, 3, 1, 1, 1, 0, 0, 1});
       },
       {"an RLE run goes past the end of its row"}},
      {"RLE8 rows past the picture",
       [] {
         // The first run fills the single row, the end-of-line moves past it, and the next run has
         // no row to go into.
         return Rle8(2, 1, {2, 1, 0, 0, 2, 1, 0, 1});
       },
       {"past the end of the picture"}},
      {"RLE8 move past the picture",
       [] {
         // A move of three rows up in a picture two rows high.
         return Rle8(2, 2, {0, 2, 0, 3, 0, 1});
       },
       {"an RLE move goes past the end of the picture"}},
      {"RLE8 without its end mark",
       [] {
         // A run of two that fills the row, then the data stops with no end mark.
         return Rle8(2, 1, {2, 1});
       },
       {"its RLE data ends before its end mark"}},
#ifdef POPURAN_TEST_PNG
      {"PNG cut short",
       [] {
         Bytes bytes = SmallPng();
         // Cuts the file part-way through its data, after the header.
         bytes.resize(bytes.size() / 2 + 10);
         return bytes;
       },
       {"the PNG file is damaged ("}},
      {"PNG with a wrong CRC",
       [] {
         Bytes bytes = SmallPng();
         // The IHDR chunk's CRC occupies bytes 29 to 32.
         bytes[30] ^= 0x01;  // inside the IHDR chunk's CRC
         return bytes;
       },
       {"the PNG file is damaged (", "CRC"}},
      {"PNG 70000 wide",
       [] { return PngWithWidth(70000); },
       {"the picture is 70000 × 2 pixels; at most 65535 " + tooBig}},
      // Past libpng's own default limit of a million: still our text.
      {"PNG 3 million wide",
       [] { return PngWithWidth(3'000'000); },
       {"the picture is 3000000 × 2 pixels", tooBig}},
      // Within the limits, but an interlaced picture is held whole: 9000 × 9000 in RGBA is more
      // than 256 MiB, refused before it is allocated.
      {"interlaced PNG too large to hold",
       [] { return PngWithWidth(9000, 9000, true); },
       {"the interlaced PNG picture is too large", "256 MiB"}},
#endif
#ifdef POPURAN_TEST_JPEG
      {"JPEG cut short",
       [] {
         // A 64 × 64 baseline picture, cut in half.
         Bytes bytes = MakeJpeg(64, 64, false, false);
         bytes.resize(bytes.size() / 2);
         return bytes;
       },
       {"the JPEG file is damaged ("}},
      // A progressive picture of 9000 × 9000 whose header alone asks for its coefficients:
      // about 460 MiB, refused before they are allocated.
      {"progressive JPEG too large to hold",
       [] {
         Bytes bytes{0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
         bytes.insert(bytes.end(), 64, 1);  // a quantisation table
         const Bytes frame{0xFF, 0xC2, 0x00, 0x11, 0x08, 0x23, 0x28, 0x23, 0x28, 0x03,
                           0x01, 0x11, 0x00, 0x02, 0x11, 0x00, 0x03, 0x11, 0x00};
         const Bytes scan{0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02,
                          0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xD9};
         bytes.insert(bytes.end(), frame.begin(), frame.end());
         bytes.insert(bytes.end(), scan.begin(), scan.end());
         return bytes;
       },
       {"the progressive JPEG picture is too large", "256 MiB"}},
#endif
  };
  // The file has no extension, so the format and error text come from its content alone.
  TTempDir folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = folder / "picture";
    test::WriteBytes(path, c.Make());
    // ExpectRefused reads the file in full through ReadAll and checks that the error starts with
    // the path and holds every part.
    test::ExpectRefused(path, c.Says);
  }
}

#if !defined(POPURAN_TEST_PNG) && !defined(_WIN32)
// Without libpng (and not on Windows, which has its own decoder) the build still recognises a
// PNG and says what it lacks.
TEST(PictureReader, SaysWhenThisBuildHasNoPngReader) {
  // Only the PNG signature and the start of an IHDR length are written; recognising the signature
  // is enough for the error.
  TTempDir folder;
  const std::string path = folder / "picture.png";
  test::WriteBytes(path, Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13});
  try {
    // Opening alone must fail, before any row is read.
    OpenPicture(path);
    // Reached only when OpenPicture returns without throwing.
    ADD_FAILURE() << "opened without an error";
  } catch (const TPictureError& error) {
    EXPECT_NE(std::string(error.what()).find("PNG pictures are not supported in this build"),
              std::string::npos);
  }
}
#endif

}  // namespace
}  // namespace popuran
