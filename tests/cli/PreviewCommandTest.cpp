// popuran-cli preview: the contact sheet of a character set.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <span>
#include <sstream>

#include "cli/Commands.h"
#include "imaging/ImagingSupport.h"
#include "pictures/PictureReader.h"
#include "platform/Bytes.h"
#include "support/TempDir.h"

namespace popuran {
namespace {

// TRGBTriple keeps its channels blue first, so this takes red, green, blue in the usual order and
// stores them reversed; colours read back from the PNG go through it too.
TRGBTriple Solid(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return TRGBTriple{b, g, r};
}

// A character file around an 8-bit 200 × 200 picture, laid out as the writer lays it out: the
// bitmap file image saved at 209 and then covered up to 223 by the header.
std::vector<std::uint8_t> NadBytes(const TBitmap& picture8) {
  // The tag and the two 32-bit values below fill the start of these 223 zero bytes; the rest of
  // the header stays zero.
  std::vector<std::uint8_t> bytes(223, 0);
  std::memcpy(bytes.data(), "NANI", 4);
  PutU32(&bytes[4], 11);
  PutU32(&bytes[8], 41299);
  const std::vector<std::uint8_t> image = picture8.SaveToBytes();
  // Dropping the saved image's 14-byte file header puts its info header at 223, just as if the
  // whole image were saved at 209 and those 14 bytes covered; 200-wide 8-bit rows need no padding.
  bytes.insert(bytes.end(), image.begin() + 14, image.end());
  // Twelve zero bytes close the file.
  bytes.resize(bytes.size() + 12, 0);
  return bytes;
}

// A character set: three 160 × 160 pictures of one colour each, with the top-left pixel marked,
// and a character file whose picture has a blue top half and a yellow bottom half.
struct TCharacterSet {
  test::TTempDir dir;
  // The sheet in these tests is written beside this folder, not in it.
  std::string folder = dir / "B";
  TCharacterSet() {
    std::filesystem::create_directory(folder);
    const TRGBTriple colours[3] = {Solid(255, 0, 0), Solid(0, 255, 0), Solid(0, 0, 0)};
    for (int i = 0; i < 3; ++i) {
      // Only pixel (0, 0) differs, so a sheet that flipped or mirrored a picture would move the
      // mark out of its top-left corner.
      TBitmap picture = test::MakePicture(160, 160, [&](std::int32_t x, std::int32_t y) {
        return x == 0 && y == 0 ? Solid(10, 20, 30) : colours[i];
      });
      // i + 1 gives the names 001.BMP, 002.BMP and 003.BMP.
      picture.SaveToFile(folder + "/00" + std::to_string(i + 1) + ".BMP");
    }
    // TRGBQuad lists blue first; the entries past 1 stay zero and no pixel uses them.
    std::array<TRGBQuad, 256> table{};
    table[0] = TRGBQuad{255, 0, 0, 0};    // blue
    table[1] = TRGBQuad{0, 255, 255, 0};  // yellow
    // Rows 0–99 take index 0 and rows 100–199 take index 1; the sheet test finds blue in the top
    // row, so y = 0 is the top.
    const TBitmap nad = test::MakeIndexedPicture(200, 200, table, [](std::int32_t, std::int32_t y) {
      return static_cast<std::uint8_t>(y < 100 ? 0 : 1);
    });
    test::WriteBytes(folder + "/000.NAD", NadBytes(nad));
  }
};

struct TRun {
  int status;
  std::string out;
  std::string err;
};

// The command runs on in-memory streams, so a test sees its status, standard output and error text
// apart, and nothing reaches the console.
TRun Preview(const cli::TArguments& args) {
  std::ostringstream out, err;
  const int status = cli::RunPreviewCommand(args, out, err);
  return {status, out.str(), err.str()};
}

// The written PNG as RGB rows, read back through the picture reader (libpng's decoder, or the
// system's on Windows, where the encoder is the system's too).
struct TDecoded {
  std::uint32_t width = 0, height = 0;
  std::vector<TRgba> pixels;
  // Pixels are stored row by row, so (x, y) sits at y × width + x; widening to size_t first keeps
  // the product from overflowing 32 bits.
  TRGBTriple At(std::uint32_t x, std::uint32_t y) const {
    const TRgba& p = pixels[std::size_t{y} * width + x];
    return Solid(p.R, p.G, p.B);
  }
};

TDecoded DecodePng(const std::string& path) {
  const auto reader = OpenPicture(path);
  TDecoded decoded;
  // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value; a
  // wrong format is reported and the rows are still read.
  EXPECT_EQ(reader->Info().Format, TPictureFormat::Png);
  EXPECT_FALSE(reader->Info().HasAlpha);
  decoded.width = static_cast<std::uint32_t>(reader->Info().Width);
  decoded.height = static_cast<std::uint32_t>(reader->Info().Height);
  decoded.pixels.resize(std::size_t{decoded.width} * decoded.height);
  for (std::uint32_t y = 0; y < decoded.height; ++y) {
    // Each call fills the next row from the top, into its own width-long slice.
    reader->ReadRow(
        std::span(decoded.pixels).subspan(std::size_t{y} * decoded.width, decoded.width));
  }
  return decoded;
}

TEST(PreviewCommand, PutsThePicturesSideBySideReproducibly) {
  TCharacterSet set;
  const std::string png = set.dir / "sheet.png";
  const TRun run = Preview({set.folder, png});
  // The command's error text is shown when the status is wrong.
  ASSERT_EQ(run.status, cli::kExitOk) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "preview: " + png + "\n");  // as the demo names its preview
  const std::vector<std::uint8_t> bytes = test::ReadBytes(png);
  const TDecoded sheet = DecodePng(png);
  // Gaps of 8 around pictures of 160, 160, 160 and 200.
  ASSERT_EQ(sheet.width, 8u + 3 * 168 + 200 + 8);
  // The width is 8 + 3 × 168 + 200 + 8 = 720, where each 160-pixel picture takes 168 with its gap;
  // the height is the tallest picture, 200, plus 8 above and below, 216.
  ASSERT_EQ(sheet.height, 8u + 200 + 8);
  // (0, 0) lies in the margin, so it is the background; it is only checked against white, black
  // and lime, not against one particular grey.
  const TRGBTriple grey = sheet.At(0, 0);
  EXPECT_NE(grey, kWhite);
  EXPECT_NE(grey, kBlack);
  EXPECT_NE(grey, kLime);
  const TRGBTriple colours[3] = {Solid(255, 0, 0), Solid(0, 255, 0), Solid(0, 0, 0)};
  for (std::uint32_t i = 0; i < 3; ++i) {
    // Pictures start at columns 8, 176 and 344.
    const std::uint32_t left = 8 + 168 * i;
    EXPECT_EQ(sheet.At(left, 8), Solid(10, 20, 30)) << i;  // top-left stays top-left
    EXPECT_EQ(sheet.At(left + 1, 8), colours[i]) << i;
    EXPECT_EQ(sheet.At(left + 159, 167), colours[i]) << i;
    // left + 160 is the first gap column after picture i.
    EXPECT_EQ(sheet.At(left + 160, 8), grey) << i;
    // Row 168 lies just under the rows 8–167 that a 160-pixel picture fills.
    EXPECT_EQ(sheet.At(left, 168), grey) << i;  // below a shorter picture
  }
  // 512 = 8 + 3 × 168 is the character picture's first column; 711 is its last column and 207 its
  // last row.
  EXPECT_EQ(sheet.At(512, 8), Solid(0, 0, 255));      // the character file's top row
  EXPECT_EQ(sheet.At(711, 207), Solid(255, 255, 0));  // and its bottom row
  // Column 712 is the first one past the character picture's 200 columns.
  EXPECT_EQ(sheet.At(712, 207), grey);

  const std::string again = set.dir / "again.png";
  ASSERT_EQ(Preview({set.folder, again}).status, cli::kExitOk);
  // Nothing in the output may vary between runs.
  EXPECT_EQ(test::ReadBytes(again), bytes);
}

TEST(PreviewCommand, RefusesMissingOrBadFilesWithoutWritingAPicture) {
  struct TCase {
    const char* name;
    std::function<void(const std::string& folder)> spoil;
    // Damaged files give kExitError unless a case says otherwise; missing files give kExitUsage.
    int status = cli::kExitError;
  };
  // Keeps only the first size bytes of the file.
  const auto truncate = [](const std::string& path, std::size_t size) {
    std::vector<std::uint8_t> bytes = test::ReadBytes(path);
    bytes.resize(size);
    test::WriteBytes(path, bytes);
  };
  for (const TCase& c : {
           TCase{"missing picture",
                 [](const std::string& f) { std::filesystem::remove(f + "/002.BMP"); },
                 cli::kExitUsage},
           TCase{"missing character file",
                 [](const std::string& f) { std::filesystem::remove(f + "/000.NAD"); },
                 cli::kExitUsage},
           TCase{"picture cut short",
                 [&](const std::string& f) { truncate(f + "/003.BMP", 3000); }},
           TCase{"character file cut in its rows",
                 [&](const std::string& f) { truncate(f + "/000.NAD", 30000); }},
           TCase{"character file cut in its header",
                 [&](const std::string& f) { truncate(f + "/000.NAD", 230); }},
           TCase{"not a character file",
                 [](const std::string& f) {
                   std::vector<std::uint8_t> bytes = test::ReadBytes(f + "/000.NAD");
                   bytes[0] = 'X';
                   test::WriteBytes(f + "/000.NAD", bytes);
                 }},
           TCase{"character file with a huge picture",
                 [](const std::string& f) {
                   std::vector<std::uint8_t> bytes = test::ReadBytes(f + "/000.NAD");
                   // 227 and 231 are 223 + 4 and 223 + 8, the width and height fields of the info
                   // header at 223. A height of -60000 marks a top-down picture of 60000 rows, so
                   // the picture claims 60000 × 60000 pixels.
                   PutI32(&bytes[227], 60000);
                   PutI32(&bytes[231], -60000);
                   test::WriteBytes(f + "/000.NAD", bytes);
                 }},
       }) {
    // Each case gets a fresh set, so one case's damage never carries into the next.
    TCharacterSet set;
    c.spoil(set.folder);
    const std::string png = set.dir / "sheet.png";
    const TRun run = Preview({set.folder, png});
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_FALSE(run.err.empty()) << c.name;
    // The error is a single line: its only line break is its last character.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << c.name << ": " << run.err;
    // A failed run leaves no partial sheet behind.
    EXPECT_FALSE(std::filesystem::exists(png)) << c.name;
  }
}

TEST(PreviewCommand, RefusesToWriteOverAPictureOfTheSet) {
  for (const char* name : {"001.BMP", "000.NAD"}) {
    TCharacterSet set;
    const std::string input = set.folder + "/" + name;
    const std::vector<std::uint8_t> before = test::ReadBytes(input);
    // With the hard link, the output path and an input are one file under two names, so writing
    // the sheet would destroy a picture of the set.
    std::filesystem::create_hard_link(input, set.dir / "sheet.png");
    const TRun run = Preview({set.folder, set.dir / "sheet.png"});
    EXPECT_EQ(run.status, cli::kExitUsage) << name;
    EXPECT_NE(run.err.find("nothing was written"), std::string::npos) << name;
    // The input's bytes are unchanged, so the refusal came before any write.
    EXPECT_EQ(test::ReadBytes(input), before) << name;
  }
}

TEST(PreviewCommand, WantsAFolderAndAnOutputFile) {
  TCharacterSet set;
  for (const cli::TArguments& args :
       {cli::TArguments{}, cli::TArguments{set.folder}, cli::TArguments{set.folder, "a.png", "b"},
        cli::TArguments{"--bogus", set.folder, "a.png"}}) {
    // Each argument list is a usage error: none, the folder alone, one argument too many, and an
    // unknown option.
    EXPECT_EQ(Preview(args).status, cli::kExitUsage);
  }
}

}  // namespace
}  // namespace popuran
