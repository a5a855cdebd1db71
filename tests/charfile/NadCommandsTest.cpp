/*
 * Runs the nad and inspect commands against files in a fresh temporary folder and checks their
 * exit status, their stdout and stderr text, and the files they leave. The nad cases expect the
 * centre square of the picture, scaled to 200 × 200 when larger, stored as a character file; the
 * expected bytes come from NadOf, which uses the same header set-up and builder as the library, so
 * these tests check which thumbnail is chosen rather than the layout. Failures are expected to
 * name the file at the start of stderr, leave no output behind and keep the input untouched. Wrong
 * arguments give kExitUsage, unreadable or damaged files kExitError.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "charfile/NadFile.h"
#include "charfile/NadFixtures.h"
#include "cli/Commands.h"
#include "imaging/AreaScaler.h"
#include "pictures/PictureReader.h"
#include "platform/Error.h"
#include "support/TempDir.h"

namespace popuran {
namespace {

using cli::RunInspectCommand;
using cli::RunNadCommand;
using test::ReadBytes;
using test::TTempDir;

// The header and tail start from their defaults and are filled by SetUpNadHeader before
// BuildNadImage lays out the file.
std::vector<std::uint8_t> NadOf(const TBitmap& thumbnail) {
  TNadHeader header;
  TNadTail tail;
  SetUpNadHeader(header, tail);
  return BuildNadImage(thumbnail, header, tail);
}

// The part of a picture from (left, top), side × side, copied pixel by pixel.
TBitmap Cut(const TBitmap& picture, std::int32_t left, std::int32_t top, std::int32_t side) {
  // The square starts black, but every pixel is overwritten below; the caller must keep left +
  // side and top + side inside the picture.
  TBitmap square = test::PlainPicture(side, side, kBlack);
  for (std::int32_t y = 0; y < side; ++y) {
    for (std::int32_t x = 0; x < side; ++x) square.SetPixel(x, y, picture.Pixel(left + x, top + y));
  }
  return square;
}

bool IsOneLine(const std::string& text) {
  // True only when the single newline is the last character, so empty text, text with no final
  // newline and text with two lines all fail.
  return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

TEST(NadCommand, WritesTheCharacterFileOfTheCentreSquare) {
  struct TCase {
    const char* name;
    TBitmap picture;
    TBitmap thumbnail;  // what the file must hold
  };
  // For the wide picture 261 − 200 = 61 spare columns are halved toward zero, giving 30; for the
  // tall one 3 spare rows give 1.
  const TBitmap wide = test::MarkedThumbnail(261, 200);   // side 200, left 30
  const TBitmap tall = test::MarkedThumbnail(200, 203);   // side 200, top 1
  const TBitmap large = test::MarkedThumbnail(400, 400);  // scaled down
  // A 500 × 300 picture gives a side of 300 and a left edge of (500 − 300) / 2 = 100, and that
  // square is then scaled down to 200.
  const TBitmap wideLarge = test::MarkedThumbnail(500, 300);
  // The expected thumbnails cut the square first and scale it afterwards, and that is the order
  // the command must follow to produce the same bytes.
  const TCase cases[] = {
      {"200 x 200", test::MarkedThumbnail(), test::MarkedThumbnail()},
      {"wide", wide, Cut(wide, 30, 0, 200)},
      {"tall", tall, Cut(tall, 0, 1, 200)},
      {"large square", large, ScaleArea(large, 200, 200)},
      {"wide and large", wideLarge, ScaleArea(Cut(wideLarge, 100, 0, 300), 200, 200)},
  };
  for (const TCase& c : cases) {
    TTempDir dir;
    c.picture.SaveToFile(dir / "picture.bmp");
    std::ostringstream out, err;
    EXPECT_EQ(RunNadCommand({dir / "picture.bmp", dir / "out.nad"}, out, err), cli::kExitOk)
        << c.name << ": " << err.str();
    EXPECT_EQ(err.str(), "") << c.name;
    // A byte-for-byte match with the reference file, so any difference in cut, scale or palette
    // shows here.
    EXPECT_EQ(ReadBytes(dir / "out.nad"), NadOf(c.thumbnail)) << c.name;
  }
}

TEST(NadCommand, RefusesPicturesItCannotUseAndWritesNothing) {
  struct TCase {
    const char* name;
    std::vector<std::uint8_t> file;
    std::string error;  // part of the error's line
  };
  // A 24-bit bitmap with no size set is expected to save as a 0 × 0 picture.
  TBitmap empty;
  empty.SetPixelFormat(TPixelFormat::pf24bit);
  std::vector<std::uint8_t> notBitmap(64, 'x');
  std::vector<std::uint8_t> cut = test::MarkedThumbnail().SaveToBytes();
  // Dropping the last byte of a valid BMP leaves a file that still starts like one but ends early.
  cut.resize(cut.size() - 1);
  const TCase cases[] = {
      {"no pixels", empty.SaveToBytes(), "the picture is 0 × 0 pixels"},
      {"not a picture", notBitmap, "not a picture popuran can read (PNG, JPEG or BMP)"},
      {"cut short", cut, "the BMP file is damaged"},
  };
  for (const TCase& c : cases) {
    TTempDir dir;
    test::WriteBytes(dir / "picture.bmp", c.file);
    std::ostringstream out, err;
    EXPECT_EQ(RunNadCommand({dir / "picture.bmp", dir / "out.nad"}, out, err), cli::kExitError)
        << c.name;
    // The error names the file, and a second line says what can be read.
    EXPECT_EQ(err.str().rfind(dir / "picture.bmp", 0), 0u) << c.name << ": " << err.str();
    EXPECT_NE(err.str().find(c.error), std::string::npos) << c.name << ": " << err.str();
    // The accepted-picture line must stand alone, with a newline before and after it.
    EXPECT_NE(
        err.str().find(std::string("\n") + cli::kAcceptedPicturesHead + kPictureKindsInFull + "\n"),
        std::string::npos)
        << c.name << ": " << err.str();
    // On any refusal no output file may exist, not even an empty or partial one.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.nad")) << c.name;
  }
}

// An output that is one of the inputs, however it is spelt, would destroy the input: refused
// before anything is read or written.
TEST(CommandOutputs, AnOutputThatIsTheInputIsRefusedAndTheInputKept) {
  struct TCase {
    const char* name;
    std::function<int(const std::string& input, const std::string& dir, std::ostream& out,
                      std::ostream& err)>
        run;
    // Selects whether the input file holds a character file (for inspect) or a BMP (for nad).
    bool nadInput;
  };
  // The wrappers let each case pass its arguments as a braced list.
  const auto nad = [](const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    return RunNadCommand(args, out, err);
  };
  const auto inspect = [](const std::vector<std::string>& args, std::ostream& out,
                          std::ostream& err) { return RunInspectCommand(args, out, err); };
  const TCase cases[] = {
      {"nad, same name",
       [&](auto& in, auto&, auto& out, auto& err) {
         return nad({in, in}, out, err);
       },
       false},
      {"nad, another spelling",
       [&](auto& in, auto& dir, auto& out, auto& err) {
         // The same file reached through "." in its path, so comparing the spelling alone would
         // not catch it.
         return nad({in, dir + "/./input"}, out, err);
       },
       false},
      {"nad, a hard link",
       [&](auto& in, auto& dir, auto& out, auto& err) {
         // A hard link is a second name for the same file, so only comparing the files themselves,
         // not their names, can refuse it.
         std::filesystem::create_hard_link(in, dir + "/link");
         return nad({in, dir + "/link"}, out, err);
       },
       false},
      {"inspect --extract, same name",
       [&](auto& in, auto&, auto& out, auto& err) {
         return inspect({in, "--extract", in}, out, err);
       },
       true},
      {"inspect --extract, a hard link",
       [&](auto& in, auto& dir, auto& out, auto& err) {
         std::filesystem::create_hard_link(in, dir + "/link");
         return inspect({in, "--extract", dir + "/link"}, out, err);
       },
       true},
  };
  for (const TCase& c : cases) {
    TTempDir dir;
    const std::string input = dir / "input";
    const TBitmap picture = test::MarkedThumbnail();
    const std::vector<std::uint8_t> bytes = c.nadInput ? NadOf(picture) : picture.SaveToBytes();
    test::WriteBytes(input, bytes);
    std::ostringstream out, err;
    // Naming the input as the output counts as wrong usage, not as a failed run.
    EXPECT_EQ(c.run(input, dir.Path().string(), out, err), cli::kExitUsage) << c.name;
    EXPECT_NE(err.str().find("nothing was written"), std::string::npos) << c.name << err.str();
    // The input must still hold exactly the bytes written before the run.
    EXPECT_EQ(ReadBytes(input), bytes) << c.name;
  }
}

TEST(NadCommand, WrongUsageIsStatusTwo) {
  for (const cli::TArguments& args :
       {cli::TArguments{}, cli::TArguments{"a.bmp"}, cli::TArguments{"a.bmp", "b", "c"},
        cli::TArguments{"--x", "b"}}) {
    std::ostringstream out, err;
    EXPECT_EQ(RunNadCommand(args, out, err), cli::kExitUsage);
    EXPECT_NE(err.str().find("usage"), std::string::npos);
  }
}

TEST(InspectCommand, ReportsASoundFileAndExtractsItsPicture) {
  TTempDir dir;
  const TBitmap thumbnail = test::MarkedThumbnail();
  test::WriteBytes(dir / "000.NAD", NadOf(thumbnail));
  std::ostringstream out, err;
  ASSERT_EQ(RunInspectCommand({dir / "000.NAD", "--extract", dir / "x.bmp"}, out, err),
            cli::kExitOk)
      << err.str();
  // Five colours are reported because the marked thumbnail uses five, while the table keeps its
  // 256 entries; the last line repeats the extraction path.
  EXPECT_EQ(out.str(),
            "size: 41299\n"
            "magic: NANI\n"
            "header: matches\n"
            "tail: matches\n"
            "picture: 200x200, 8 bits, 256 colour-table entries\n"
            "colours used: 5 (5 distinct, palette of 5 entries)\n"
            "extracted: " +
                (dir / "x.bmp") + "\n");
  EXPECT_EQ(err.str(), "");

  TBitmap extracted;
  extracted.LoadFromFile(dir / "x.bmp");
  // The extracted picture stays 8-bit indexed; it is turned into 24-bit only so that its pixels
  // can be compared with the original.
  EXPECT_EQ(extracted.PixelFormat(), TPixelFormat::pf8bit);
  extracted.SetPixelFormat(TPixelFormat::pf24bit);
  EXPECT_TRUE(test::SamePixels(extracted, thumbnail));
}

TEST(InspectCommand, DamagedFilesAreStatusFourWithOneLine) {
  struct TCase {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    const char* outLine;  // a line expected on stdout, or nullptr when stdout stays empty
    const char* error;
  };
  // Byte 41290 lies in the twelve-byte tail, which starts at 41287, and 1000 bytes end the file
  // inside the colour table.
  const TCase cases[] = {
      {"tail", [](auto& b) { b[41290] = 9; }, "tail: differs at byte 41290\n",
       "tail byte 41290 is not zero"},
      {"truncated", [](auto& b) { b.resize(1000); }, "colours used: unknown\n",
       "the file has 1000 bytes instead of 41299"},
      {"empty", [](auto& b) { b.clear(); }, "magic: missing\n", "the file is empty"},
      // Another kind of file is said to be one, without the fields a character file would have.
      {"magic", [](auto& b) { b[0] = 'M'; }, nullptr, "not a character file (no NANI magic)"},
      {"a bitmap", [](auto& b) { b = test::MarkedThumbnail().SaveToBytes(); }, nullptr,
       "not a character file (no NANI magic)"},
  };
  for (const TCase& c : cases) {
    TTempDir dir;
    std::vector<std::uint8_t> bytes = NadOf(test::MarkedThumbnail());
    c.damage(bytes);
    test::WriteBytes(dir / "000.NAD", bytes);
    std::ostringstream out, err;
    EXPECT_EQ(RunInspectCommand({dir / "000.NAD", "--extract", dir / "x.bmp"}, out, err),
              cli::kExitError)
        << c.name;
    // These damages still let inspect report what it read up to the fault, and stderr must then
    // start with the file path and a colon.
    if (c.outLine != nullptr) {
      EXPECT_NE(out.str().find(c.outLine), std::string::npos) << c.name << ": " << out.str();
      EXPECT_EQ(err.str().rfind(dir / "000.NAD: ", 0), 0u) << c.name << ": " << err.str();
    } else {
      EXPECT_EQ(out.str(), "") << c.name;
      EXPECT_EQ(err.str(), (dir / "000.NAD") + ": " + c.error + "\n") << c.name;
      EXPECT_FALSE(std::filesystem::exists(dir / "x.bmp")) << c.name;
    }
    EXPECT_NE(err.str().find(c.error), std::string::npos) << c.name << ": " << err.str();
    EXPECT_TRUE(IsOneLine(err.str())) << c.name << ": " << err.str();
  }
}

TEST(InspectCommand, ExtractsNothingFromAnIncompletePicture) {
  TTempDir dir;
  std::vector<std::uint8_t> bytes = NadOf(test::MarkedThumbnail());
  // Cutting the file at 5000 bytes keeps the header and colour table but leaves most of the pixel
  // rows out.
  bytes.resize(5000);
  test::WriteBytes(dir / "000.NAD", bytes);
  std::ostringstream out, err;
  EXPECT_EQ(RunInspectCommand({dir / "000.NAD", "--extract", dir / "x.bmp"}, out, err),
            cli::kExitError);
  // The extraction is expected to be refused outright instead of producing a partial picture.
  EXPECT_FALSE(std::filesystem::exists(dir / "x.bmp"));
  EXPECT_TRUE(IsOneLine(err.str())) << err.str();
}

TEST(InspectCommand, WrongUsageIsStatusTwo) {
  for (const cli::TArguments& args :
       {cli::TArguments{}, cli::TArguments{"a", "b"}, cli::TArguments{"a", "--extract"},
        cli::TArguments{"--extract", "x.bmp"}, cli::TArguments{"a", "--bogus"},
        cli::TArguments{"a", "--extract", "x", "--extract", "y"}}) {
    std::ostringstream out, err;
    EXPECT_EQ(RunInspectCommand(args, out, err), cli::kExitUsage);
    EXPECT_NE(err.str().find("usage"), std::string::npos);
  }
}

}  // namespace
}  // namespace popuran
