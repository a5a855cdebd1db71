// The set run's outcomes as a window sees them: what was refused and why, where a failure
// happened, and the folder left as it was whenever the set was not written.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "app/SetRun.h"
#include "support/BmpFiles.h"
#include "platform/Error.h"
#include "support/TempDir.h"

namespace popuran {
namespace {

namespace fs = std::filesystem;

// A small opaque picture: a red square on a white background.
std::vector<std::uint8_t> Picture() {
  // Rows are pushed top row first, 30 pixels each, so the vector holds 600 entries; the red square
  // covers x 10..19 and y 5..14, which is 100 of them.
  std::vector<TRgba> pixels;
  for (std::int32_t y = 0; y < 20; ++y) {
    for (std::int32_t x = 0; x < 30; ++x) {
      const bool in = x >= 10 && x < 20 && y >= 5 && y < 15;
      pixels.push_back(in ? TRgba{200, 0, 0, 255} : TRgba{255, 255, 255, 255});
    }
  }
  // The width and height passed here must match the pixel count pushed above, 30 × 20 = 600.
  return test::RgbaBmp(30, 20, pixels);
}

// Each directory entry is mapped from its file name to its bytes, and a subfolder maps to an empty
// vector so that its presence still counts; a folder that does not exist gives an empty map.
std::map<std::string, std::vector<std::uint8_t>> FolderBytes(const std::string& folder) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] =
        entry.is_regular_file() ? test::ReadBytes(entry.path().string()) : std::vector<uint8_t>{};
  }
  return files;
}

TEST(SetRun, RefusalsAndFailuresNameTheirFileAndLeaveTheFolderAsItWas) {
  struct TCase {
    const char* name;
    std::function<void(TSetRequest&, const test::TTempDir&)> arrange;
    TSetOutcome outcome;
    std::function<std::string(const TSetRequest&)> path;
  };
  // Each case changes one thing in an otherwise valid request, and its path function says which
  // file the result must name.
  const TCase cases[] = {
      {"written", [](TSetRequest&, const test::TTempDir&) {}, TSetOutcome::Written,
       [](const TSetRequest& r) { return r.Folder; }},
      {"a picture that is not there",
       [](TSetRequest& r, const test::TTempDir& dir) { r.Pictures[2] = dir / "none.png"; },
       TSetOutcome::InputMissing, [](const TSetRequest& r) { return r.Pictures[2]; }},
      {"a picture that is a folder",
       [](TSetRequest& r, const test::TTempDir& dir) { r.Pictures[1] = dir.Path().string(); },
       TSetOutcome::InputIsAFolder, [](const TSetRequest& r) { return r.Pictures[1]; }},
      {"an output that is a picture",
       [](TSetRequest& r, const test::TTempDir&) {
         // Picture 3 is moved onto the first file of the set and written there, so the run would
         // overwrite one of its own inputs.
         r.Pictures[3] = SetOutputPaths(r.Folder)[0];
         test::WriteBytes(r.Pictures[3], Picture());
       },
       TSetOutcome::OutputIsAnInput,
       [](const TSetRequest& r) { return SetOutputPaths(r.Folder)[0]; }},
      {"a picture that cannot be read",
       [](TSetRequest& r, const test::TTempDir& dir) {
         r.Pictures[3] = dir / "broken.bmp";
         // The two leading bytes say BMP, but five bytes cannot hold a whole picture, so reading
         // it fails.
         test::WriteBytes(r.Pictures[3], {'B', 'M', 1, 2, 3});
       },
       TSetOutcome::Failed, [](const TSetRequest& r) { return r.Pictures[3]; }},
      {"a file of the set that cannot be replaced",
       [](TSetRequest& r, const test::TTempDir&) {
         // A folder with something inside stands where the third file of the set belongs, and the
         // run is expected to fail on it.
         fs::create_directories(SetOutputPaths(r.Folder)[2] + "/inside");
       },
       TSetOutcome::Failed, [](const TSetRequest& r) { return SetOutputPaths(r.Folder)[2]; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::TTempDir dir;
    TSetRequest request;
    for (std::size_t i = 0; i < kSetPictureCount; ++i) {
      request.Pictures[i] = dir / ("picture" + std::to_string(i) + ".bmp");
      test::WriteBytes(request.Pictures[i], Picture());
    }
    request.Folder = dir / "B";
    fs::create_directories(request.Folder);
    // An old file under the second output name gives the folder content to keep; the written case
    // then expects four entries, so this name is replaced rather than added.
    test::WriteBytes(SetOutputPaths(request.Folder)[1], {'o', 'l', 'd'});
    c.arrange(request, dir);
    // Taken after the case's own changes, so files made by those changes are part of the state
    // that must survive.
    const auto before = FolderBytes(request.Folder);

    const TSetResult result = MakeSet(request);
    EXPECT_EQ(result.Outcome, c.outcome);
    EXPECT_EQ(result.Path, c.path(request));
    // Only a failure carries an error; refusals are reported by outcome and path alone.
    EXPECT_EQ(result.Error != nullptr, c.outcome == TSetOutcome::Failed);
    const auto after = FolderBytes(request.Folder);
    if (c.outcome == TSetOutcome::Written) {
      EXPECT_EQ(after.size(), 4u);
      EXPECT_EQ(after.at("000.NAD").size(), 41299u);
      EXPECT_EQ(after.at("002.BMP").size(), 76854u);
    } else {
      // Map equality compares every name and every byte, so any partial write or stray file shows
      // here.
      EXPECT_TRUE(after == before);
    }
  }
}

}  // namespace
}  // namespace popuran
