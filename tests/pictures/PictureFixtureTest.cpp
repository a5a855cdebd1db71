// The pictures of tests/data/pictures, read on every build: PNG and JPEG go through libpng and
// libjpeg on Linux and through the system's own codecs on Windows, and a PNG must give the same
// RGBA bytes on both. tests/pictures/make-picture-fixtures.py wrote the pictures and worked out the
// PNG and bitmap digests from the samples it put in (not from any decoder), so the table holds
// what is right, not merely what one build happens to give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "pictures/PictureReader.h"
#include "pictures/PictureReading.h"
#include "support/Sha256.h"
#include "support/TempDir.h"

namespace popuran {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string Fixture(const std::string& name) {
  return std::string(POPURAN_TEST_PICTURES) + "/" + name;
}

struct TRead {
  TPictureInfo Info;
  Bytes Rgba;  // top row first
};

// Every row, as a caller reads them, as bytes R, G, B, A.
TRead ReadAll(const std::string& path) {
  const test::TReadPicture picture = test::ReadAll(path);
  TRead read{picture.Info, {}};
  for (const TRgba& p : picture.Pixels) read.Rgba.insert(read.Rgba.end(), {p.R, p.G, p.B, p.A});
  return read;
}

// The pixels as text, one row a line, to compare by eye with the other build's when they differ.
std::string Dump(const Bytes& rgba, std::int32_t width) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    if (i % 4 == 0) text += i % (4 * static_cast<std::size_t>(width)) == 0 ? '\n' : ' ';
    text += kHex[rgba[i] >> 4];
    text += kHex[rgba[i] & 15];
  }
  return text;
}

struct TFixture {
  const char* Name;
  std::int32_t Width;
  std::int32_t Height;
  bool HasAlpha;
  TPictureFormat Format;
  const char* Sha256;  // of the RGBA rows, top first
};

// 16-bit samples round as (v * 255 + 32895) >> 16 (some near the edge between two values, some
// whose high byte is not the rounded value); depths below 8 widen by repeating their bits; a tRNS
// colour is compared at the file's own depth (16-bit pictures hold samples that share the key's
// high byte and stay opaque); a palette's tRNS shorter than the palette leaves the rest opaque.
constexpr TFixture kFixtures[] = {
    {"gray-1.png", 6, 3, false, TPictureFormat::Png,
     "4fef317c32c95f7629cf121c71a6516f47792565bed54cb50213dab811354e92"},
    {"gray-2.png", 7, 3, false, TPictureFormat::Png,
     "0ae6cc68ca8c866a0e8f08e92f19f14fbc0f09a901bfc78b8b71f51116da589e"},
    {"gray-4.png", 9, 3, false, TPictureFormat::Png,
     "bf72e3018b35bc93ea41e3d28e044346c091464ec2c954b4173f6c523f003cee"},
    {"gray-8.png", 8, 3, false, TPictureFormat::Png,
     "4e57009571bc0502f813f1875da716918949996eb232a323f347515cedefc47c"},
    {"gray-16.png", 6, 3, false, TPictureFormat::Png,
     "65a74b92dcd24948d058b7f71c54717e11de8f39a0964579e16c3b4bcadbf90c"},
    {"gray-1-trns.png", 7, 3, true, TPictureFormat::Png,
     "903b8bae68578033a6b22abe32bd0914a408b49b59143b5b3b8521cc45947863"},
    {"gray-2-trns.png", 7, 3, true, TPictureFormat::Png,
     "efccd9c6295e349008ed9f99a7ebe7411c09989ccabd4ad89a7b023ca31313d1"},
    {"gray-4-trns.png", 7, 3, true, TPictureFormat::Png,
     "cd1c3ba9f283554537bb417e767cdccdd47019252498c30d48ed4ee784d8f835"},
    {"gray-8-trns.png", 7, 3, true, TPictureFormat::Png,
     "925dd7ce10033b665c2873e437d81235b620f07d819961ec8821093bb1e6282a"},
    {"gray-16-trns.png", 7, 3, true, TPictureFormat::Png,
     "fef7083a5ee45c52ee235fdf124b95ba53d951547988a5607558dd6edf64ecbb"},
    {"gray-alpha-8.png", 6, 3, true, TPictureFormat::Png,
     "5a685c6a519538e88abae2c9532e4b29727c860d5ea39d4956086ad89ea2f169"},
    {"rgb-8.png", 5, 4, false, TPictureFormat::Png,
     "9037c3104d8958f841c80a2b547dd971ab6f5bf7e98bc35a6c2f8c48179d7304"},
    {"rgba-8.png", 6, 3, true, TPictureFormat::Png,
     "d5a84618cf6ff570d823bcc9111afa315560261adda6fe137b9f07c81d343f52"},
    {"gray-alpha-16.png", 6, 3, true, TPictureFormat::Png,
     "a8b0a3e8146b63292b890dd11b095678ad1bde11c2c0f2e0e77a1aa02166cc6d"},
    {"rgb-16.png", 5, 4, false, TPictureFormat::Png,
     "9e1d712179343460db81f22c666dc4af7f3c467d9b228e7b30f32cd93caa11f9"},
    {"rgba-16.png", 6, 3, true, TPictureFormat::Png,
     "0f7ed5654a98f7cd63e2535f0d53a909fa622cb674a126a50fd55c92f2a380eb"},
    {"rgb-8-trns.png", 7, 3, true, TPictureFormat::Png,
     "e91850c668bed7ca0612329c8e048f2fda91f7790125ac0c0c0d3e5f31115eb5"},
    {"rgb-16-trns.png", 7, 3, true, TPictureFormat::Png,
     "e591d2c4e3bd16bfc4fc1c14de0fa1220897ae57b52cbbc1d187c1e1887cd4fc"},
    {"palette-1.png", 9, 4, false, TPictureFormat::Png,
     "875e6cd46732f7e23c1f5207593de5910f6832df70696a1745e1a1ebf46c49e4"},
    {"palette-1-trns.png", 9, 4, true, TPictureFormat::Png,
     "2412c06ef01cca64c6fcf64512231d4df90ff2f6d822baa246608d7fa30239c9"},
    {"palette-2.png", 7, 5, false, TPictureFormat::Png,
     "b86af0a69a6a3e2ba64e6950b2e2b7c0c0dcfa3aa4514c74af3e0952df70fbe9"},
    {"palette-2-trns.png", 7, 4, true, TPictureFormat::Png,
     "f0fa73ce0b22dfdddbd6ad6e2bc9d9c8e70e32176f26ef926ee57f055af08587"},
    {"palette-4.png", 6, 4, false, TPictureFormat::Png,
     "faa244623345a0fcf58623ecb2d1996a2de364c5bb10b39f0367b9537fe6f88a"},
    {"palette-4-trns.png", 6, 4, true, TPictureFormat::Png,
     "f29c539dd2200b467efbf0bcfa682bbf3983fc53a4005e875b5afe4472555181"},
    {"palette-8.png", 5, 5, false, TPictureFormat::Png,
     "9aaf31abcd900e1bbe8df6febfa9f1db553d9ba7c65ccf083aa36a3989e78020"},
    {"palette-8-trns.png", 5, 4, true, TPictureFormat::Png,
     "fdf2a66f9c127724af551d53b29c7dbf1c07f4094640aae70c636f0124856954"},
    {"gray-2-interlaced.png", 9, 7, false, TPictureFormat::Png,
     "44daa762f34da3db4d489db0abaa59892abcb4d87fca020d29543f3074a546b7"},
    {"rgb-16-interlaced.png", 9, 7, false, TPictureFormat::Png,
     "e7a34fc0f26c71f7f54d75bb00a221ddaba71496a25a12f557d2a30f58ab6302"},
    {"rgba-8-interlaced.png", 9, 7, true, TPictureFormat::Png,
     "ae2b4aaae2f17a4c088b86af69721aaabd6eb37af4d49be9bcc3c2a36a43665c"},
    {"palette-4-trns-interlaced.png", 9, 7, true, TPictureFormat::Png,
     "3db7bd19b26da15e1265c595055eb8c034f9ff27e1043d546016b9945ee36295"},
    {"gray-16-trns-interlaced.png", 9, 7, true, TPictureFormat::Png,
     "ee365a9411acf77c22914c8ec3f43d189d9a4639d6c09c07132790ea8f3f5dd9"},
    {"bitmap-8-bottom-up.bmp", 7, 5, false, TPictureFormat::Bitmap,
     "2bfd1c60e23242e5ff10a68d78da76814139aaf4f6f9b247b321832bd85bea03"},
    {"bitmap-32-alpha-top-down.bmp", 6, 4, true, TPictureFormat::Bitmap,
     "7e09b1123491286328c9df7ddb66656f1e5201f88f0df2c33759d90133c317b0"},
};

TEST(PictureFixture, EveryKindOfPngGivesTheSamePixelsOnEveryBuild) {
  for (const TFixture& f : kFixtures) {
    SCOPED_TRACE(f.Name);
    const TRead read = ReadAll(Fixture(f.Name));
    EXPECT_EQ(read.Info.Width, f.Width);
    EXPECT_EQ(read.Info.Height, f.Height);
    EXPECT_EQ(read.Info.HasAlpha, f.HasAlpha);
    EXPECT_EQ(read.Info.Format, f.Format);
    EXPECT_EQ(test::Sha256Hex(read.Rgba), f.Sha256) << Dump(read.Rgba, read.Info.Width);
  }
}

// JPEG decoders may round their transforms and upsample the halved colour planes (4:2:0, as
// cameras write it) differently, so the JPEG is compared within a margin: against libjpeg's
// pixels (the Linux build's), each row in two halves of 8 pixels of red, green and blue. The
// gradient is gentle, so any decoder comes close to them (wine's within 3).
constexpr const char* kJpegRows[] = {
    "293dc22b3ec1333dc0383dbb3f3dba453db64c3db2503db0",
    "563eac5b3eaa613ea6683ea26f3da0753e9c7a3d9a7d3e99",
    "2a41c32e41c13341be3941bd4040b84841b54e41b35341af",
    "5842ae5d42a96441a76941a270419f77409b7c419b7e4298",
    "2b45c02d46bd3346bc3a45b84246b44745b04d46ae5246ac",
    "5846aa5e46a66346a36a46a071459c7746987c4598804796",
    "2a4abb2d4bbb344ab73a4bb3414ab1484aae4e4aa9534aa7",
    "594aa55d4ba1644b9f6a4b9b704a97764a957e4a94804b93",
    "2a50b52d50b43450b33950ae4150ad484fa94e50a5534fa3",
    "59509f5d519d644f9a6a509770509377508f7e508e81518d",
    "2954b02d54af3355ae3a56aa4055a84855a44d55a052549e",
    "58559a5c559863549569559270548e76558a7d5589805688",
    "2b59ae2d5aad345baa395ba5405aa4475a9f4d5b9c525a99",
    "585a975b5a93635a91685a8d705a89765b887d5985805b86",
    "2a5ea92e60a9335fa63960a3405f9f475f9b4c5f99525f94",
    "585f955d5f90625f8e685f8a706087775f837d5f817f6080",
    "2a63a62d64a53365a43a64a041649c4664984c6395516391",
    "5764915c638d62648b6a64887163847764807d657f7f657e",
    "2a68a12d6aa134699f3a699d4068994769964d689351698f",
    "57698d5c698b636a87696983716981776a7e7c6a7a7f6a79",
    "2a6e9f2c6e9e346e9c396e98416e95466e914d6e8f516e8c",
    "576f895d6f87626f82696f7f706e7c766e797c6f78806f77",
    "29739a2b739933739739749440739045738b4d738a507387",
    "5774845c738162747e69747a7073787573747d73727f7472",
    "2979942c799333799238798f40798c4579874d7986507880",
    "577a805c797d6179796979766f78737679707c786c807a6c",
    "2a7c912c7d8e327e8e397f8b3f7e87467d824c7d81517d7c",
    "577e7b5d7d78637e77687e72707e6f767d6b7c7e697f7f67",
    "2b818e2e828c32828b3982884081834682804d817d528179",
    "5883795d83746283726a836e70826a7683697c82667f8263",
    "2c858d2e858c35868a3b87874185844885804e867d53857a",
    "5a86775d86746586716a866d72866b7786677f8665818765",
};

TEST(PictureFixture, TheJpegComesCloseToLibjpegsPixels) {
  constexpr int kTolerance = 5;
  const TRead read = ReadAll(Fixture("gradient-420.jpg"));
  ASSERT_EQ(read.Info.Width, 16);
  ASSERT_EQ(read.Info.Height, 16);
  EXPECT_FALSE(read.Info.HasAlpha);
  EXPECT_EQ(read.Info.Format, TPictureFormat::Jpeg);
  int worst = 0;
  for (std::size_t y = 0; y < 16; ++y) {
    for (std::size_t x = 0; x < 16; ++x) {
      const std::uint8_t* p = &read.Rgba[(y * 16 + x) * 4];
      for (std::size_t c = 0; c < 3; ++c) {
        const int expected =
            std::stoi(std::string(kJpegRows[y * 2 + x / 8] + (x % 8 * 3 + c) * 2, 2), nullptr, 16);
        worst = std::max(worst, std::abs(p[c] - expected));
      }
      EXPECT_EQ(p[3], 255) << x << "," << y;
    }
  }
  EXPECT_LE(worst, kTolerance) << Dump(read.Rgba, 16);
  // Printed where the test is run, to see how close the decoder comes.
  std::printf("largest difference from libjpeg: %d\n", worst);
}

// The CRC of a PNG chunk's type and data (zlib's polynomial), to damage files in one place only.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

std::uint32_t GetBig32(const Bytes& bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
         std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}
void PutBig32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// The offset of a chunk's length field, found by walking the chunks from the signature.
std::size_t FindChunk(const Bytes& png, const char* type) {
  for (std::size_t at = 8; at + 8 <= png.size(); at += 12 + GetBig32(png, at)) {
    if (std::equal(type, type + 4, png.begin() + static_cast<std::ptrdiff_t>(at) + 4)) return at;
  }
  ADD_FAILURE() << "no " << type << " chunk";
  return 8;
}

// Changes one chunk's data and gives it its right CRC again.
Bytes EditChunk(Bytes png, const char* type, const std::function<void(std::uint8_t*)>& edit) {
  const std::size_t at = FindChunk(png, type);
  const std::uint32_t length = GetBig32(png, at);
  edit(&png[at + 8]);
  PutBig32(png, at + 8 + length, Crc32(std::span(png).subspan(at + 4, 4 + length)));
  return png;
}

// A damaged or absurd file says so with the file's name on every build, from the opening or
// from a row; never a crash and never pixels made up.
TEST(PictureFixture, DamagedFilesAreRefusedAlikeOnEveryBuild) {
  struct TCase {
    const char* Name;
    std::function<Bytes()> Make;
    const char* Says;
  };
  const auto fixture = [](const char* name) { return test::ReadBytes(Fixture(name)); };
  const auto cut = [&](const char* name, std::size_t size) {
    Bytes bytes = fixture(name);
    bytes.resize(size);
    return bytes;
  };
  const TCase cases[] = {
      {"PNG cut in its header", [&] { return cut("rgb-8.png", 20); }, "the PNG file is damaged ("},
      {"PNG cut in its pixel data",
       [&] { return cut("rgb-16-interlaced.png", fixture("rgb-16-interlaced.png").size() - 40); },
       "the PNG file is damaged ("},
      {"PNG whose header fails its CRC",
       [&] {
         Bytes bytes = fixture("rgb-8.png");
         bytes[29] ^= 0x40;
         return bytes;
       },
       "the PNG file is damaged ("},
      {"PNG whose pixel data is not zlib data",
       [&] {
         return EditChunk(fixture("rgba-8.png"), "IDAT",
                          [](std::uint8_t* data) { data[0] = 0x7F; });
       },
       "the PNG file is damaged ("},
      {"PNG of colour type 2 with 4 bits",
       [&] {
         return EditChunk(fixture("rgb-8.png"), "IHDR", [](std::uint8_t* data) { data[8] = 4; });
       },
       "the PNG file is damaged ("},
      {"PNG 0 pixels wide",
       [&] {
         return EditChunk(fixture("rgb-8.png"), "IHDR", [](std::uint8_t* data) { data[3] = 0; });
       },
       "the PNG file is damaged ("},
      {"PNG 70000 pixels wide",
       [&] {
         return EditChunk(fixture("gray-8.png"), "IHDR", [](std::uint8_t* data) {
           data[1] = 0x01;
           data[2] = 0x11;
           data[3] = 0x70;
         });
       },
       "the picture is 70000 × 3 pixels; at most 65535 on a side and 100 million pixels"},
      {"PNG of 400 million pixels",
       [&] {
         return EditChunk(fixture("gray-8.png"), "IHDR", [](std::uint8_t* data) {
           for (const int at : {0, 4}) {
             data[at + 2] = 0x4E;  // 20000
             data[at + 3] = 0x20;
           }
         });
       },
       "the picture is 20000 × 20000 pixels"},
      {"JPEG cut in its header", [&] { return cut("gradient-420.jpg", 60); },
       "the JPEG file is damaged ("},
  };
  test::TTempDir folder;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = folder / "picture";
    test::WriteBytes(path, c.Make());
    test::ExpectRefused(path, {c.Says});
  }
}

// A tRNS chunk that fails its CRC is left out, as any other damaged ancillary chunk: the picture
// is read whole, opaque.
TEST(PictureFixture, ATransparencyChunkFailingItsCrcIsLeftOut) {
  Bytes bytes = test::ReadBytes(Fixture("rgb-8-trns.png"));
  bytes[FindChunk(bytes, "tRNS") + 8] ^= 0x01;
  test::TTempDir folder;
  const std::string path = folder / "picture.png";
  test::WriteBytes(path, bytes);
  const TRead read = ReadAll(path);
  EXPECT_FALSE(read.Info.HasAlpha);
  for (std::size_t i = 3; i < read.Rgba.size(); i += 4) ASSERT_EQ(read.Rgba[i], 255) << i / 4;
}

}  // namespace
}  // namespace popuran
