// popuran-cli set: four of the user's pictures become the four files of a character set, all
// of them or none.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "imaging/Keying.h"
#include "support/BmpFiles.h"
#include "support/Sha256.h"
#include "support/TempDir.h"

namespace popuran {
namespace {

using test::ReadBytes;
using test::TTempDir;

// A transparent canvas with a square figure whose colour and place depend on seed.
std::vector<std::uint8_t> Figure(std::uint8_t seed) {
  const std::int32_t width = 90 + seed;
  const std::int32_t height = 70;
  std::vector<TRgba> pixels;
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const bool in = x >= seed && x < seed + 40 && y >= 10 && y < 50;
      pixels.push_back(in ? TRgba{static_cast<std::uint8_t>(x * 5), seed, 99, 255}
                          : TRgba{0, 0, 0, 0});
    }
  }
  return test::RgbaBmp(width, height, pixels);
}

struct TSetFolder {
  TTempDir dir;
  std::vector<std::string> pictures;
  TSetFolder() {
    for (std::uint8_t i = 0; i < 4; ++i) {
      pictures.push_back(dir / ("picture" + std::to_string(i) + ".bmp"));
      test::WriteBytes(pictures.back(), Figure(static_cast<std::uint8_t>(3 + 7 * i)));
    }
  }
  int Run(const std::vector<std::string>& options, const std::string& folder, std::string* err) {
    std::vector<std::string> args = options;
    args.insert(args.end(), pictures.begin(), pictures.end());
    args.push_back(folder);
    std::ostringstream out, errors;
    const int status = cli::RunSetCommand(args, out, errors);
    if (err != nullptr) *err = errors.str();
    return status;
  }
};

const char* const kNames[] = {"001.BMP", "002.BMP", "003.BMP", "000.NAD"};

// The four files of each setting, pinned by their digests: the figure framed and keyed as the
// keying's own tests describe, and written as the bitmap and character file writers' tests
// describe. A change here is a change of what users get.
TEST(SetCommand, WritesThePicturesAndTheCharacterFileOfTheKeyedPictures) {
  struct TCase {
    std::vector<std::string> options;
    std::array<const char*, 4> digests;  // of 001.BMP, 002.BMP, 003.BMP, 000.NAD
  };
  const TCase cases[] = {
      {{},
       {"45e7807bbeece9778dcb12673fa68f034e137ed92ddbf3743e3a6806009623f1",
        "1a3e390b8ccd391327e194c661324197fc029761dfaf5941f172bbbf459e47cb",
        "e7516fb7d6ab08b109091e0bd6bc708eb48f1f6c673a930bf9a7c1bb05f4d0fa",
        "e156d46a323b843be8fe79405f86a125e7d6a643d6609dfa5054bd1b3119d62a"}},
      {{"--centre-crop"},
       {"b6672d6cf2254cef5d9611512dbd55645aa0f22edf372a2224b2e9e6139595b3",
        "06edab37daed4ac519f8fa3ecbd4f1d91a44ff3703f175b28029fb774ccd7c1f",
        "7d94095940af2a222742992780cd840d882b9cb38dd3017011d94b2bf762b8db",
        "d627e4cdc5e991047991cf84c46d5887062c860407b88d490a362535f5e5d1b6"}},
      // Pictures with transparent pixels key by them; the tolerance changes nothing.
      {{"--tolerance", "12"},
       {"45e7807bbeece9778dcb12673fa68f034e137ed92ddbf3743e3a6806009623f1",
        "1a3e390b8ccd391327e194c661324197fc029761dfaf5941f172bbbf459e47cb",
        "e7516fb7d6ab08b109091e0bd6bc708eb48f1f6c673a930bf9a7c1bb05f4d0fa",
        "e156d46a323b843be8fe79405f86a125e7d6a643d6609dfa5054bd1b3119d62a"}},
  };
  for (const TCase& c : cases) {
    TSetFolder set;
    // A folder that is not there yet, two levels deep.
    const std::string folder = set.dir / "companion/B";
    std::string err;
    ASSERT_EQ(set.Run(c.options, folder, &err), cli::kExitOk) << err;
    for (std::size_t i = 0; i < 4; ++i) {
      const std::vector<std::uint8_t> bytes = ReadBytes(folder + "/" + kNames[i]);
      EXPECT_EQ(bytes.size(), i < 3 ? 76854u : 41299u) << kNames[i];
      EXPECT_EQ(test::Sha256Hex(bytes), c.digests[i]) << kNames[i];
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              4);
  }
}

// Whatever ends the run early, the folder holds what it held before, and nothing else.
TEST(SetCommand, AFailureLeavesTheFolderAsItWas) {
  struct TCase {
    const char* name;
    std::function<void(TSetFolder&, const std::string& folder)> spoil;
    int status;
    std::string error;  // part of what is said
  };
  const TCase cases[] = {
      {"the character picture is damaged",
       [](TSetFolder& set, const std::string&) {
         std::vector<std::uint8_t> bytes = ReadBytes(set.pictures[3]);
         bytes.resize(bytes.size() / 2);
         test::WriteBytes(set.pictures[3], bytes);
       },
       cli::kExitError, "the BMP file is damaged"},
      {"a pose is not a picture",
       [](TSetFolder& set, const std::string&) {
         test::WriteBytes(set.pictures[1], std::vector<std::uint8_t>(100, 'x'));
       },
       cli::kExitError, "not a picture popuran can read"},
      {"a pose is missing",
       [](TSetFolder& set, const std::string&) { std::filesystem::remove(set.pictures[2]); },
       cli::kExitUsage, "no such file"},
      {"a pose is a file of the set",
       [](TSetFolder& set, const std::string& folder) {
         // Removed first: the Windows build's copy_file does not overwrite.
         std::filesystem::remove(folder + "/002.BMP");
         std::filesystem::copy_file(set.pictures[0], folder + "/002.BMP");
         set.pictures[0] = folder + "/002.BMP";
       },
       cli::kExitUsage, "002.BMP"},
  };
  for (const TCase& c : cases) {
    TSetFolder set;
    const std::string folder = set.dir / "B";
    ASSERT_EQ(set.Run({}, folder, nullptr), cli::kExitOk);
    c.spoil(set, folder);
    std::vector<std::vector<std::uint8_t>> before;
    for (const char* name : kNames) before.push_back(ReadBytes(folder + "/" + name));
    std::string err;
    EXPECT_EQ(set.Run({"--tolerance", "5"}, folder, &err), c.status) << c.name;
    EXPECT_NE(err.find(c.error), std::string::npos) << c.name << ": " << err;
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(ReadBytes(folder + "/" + kNames[i]), before[i]) << c.name << ": " << kNames[i];
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              4)
        << c.name;
  }
}

}  // namespace
}  // namespace popuran
