#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <tuple>

#include "app/ConversionRun.h"
#include "app/Messages.h"
#include "demo/DemoArchive.h"
#include "platform/Bytes.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "support/FakeUi.h"
#include "support/TempDir.h"

namespace popuran {
namespace {

namespace fs = std::filesystem;

// How a message looks where messages are boxes: caption, buttons and icon. The Win32 flags
// they stand for: OK and warning 0x30, OK-Cancel and warning 0x31, OK-Cancel and information
// 0x41, OK and error 0x10.
using TLook = std::tuple<std::string, TButtons, TIcon>;
TLook LookOf(const test::TShown& shown) {
  return {shown.Look.Caption, shown.Look.Buttons, shown.Look.Icon};
}
const TLook kWarning{"ぽぷらん", TButtons::Ok, TIcon::Warning};
const TLook kConfirmation{"ぽぷらん", TButtons::OkCancel, TIcon::Warning};
const TLook kErrorReport{"ぽぷらん - キャラクタ画像作成ツール for 窓辺のこびと", TButtons::Ok,
                         TIcon::Error};

// An archive, a companion and a tool folder in a scratch folder.
class ConversionRunTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir.Path() / "tool");
    fs::create_directories(dir.Path() / "Kobitone");
    test::WriteBytes(dir / "Kobitone/Kobitone.exe", {'#', '!'});
    ui.Source = dir / "TH2Data.000";
    ui.Dest = dir / "Kobitone/Kobitone.exe";
  }

  void WriteArchive(const std::vector<demo::TArchiveEntry>& entries) {
    demo::WriteArchive(dir / "TH2Data.000", dir / "TH2Data.001", entries);
  }

  TRunOutcome Run() {
    TConversionRun run(dir / "tool");
    run.PrepareCharacterFile();
    return run.Run(ui);
  }

  // Runs and expects an error report; returns its text.
  std::string RunExpectingError() {
    TConversionRun run(dir / "tool");
    run.PrepareCharacterFile();
    try {
      run.Run(ui);
    } catch (const TError& error) {
      return error.Text();
    }
    ADD_FAILURE() << "no error";
    return "";
  }

  std::string OutDir() const { return dir / "Kobitone/B/"; }

  test::TTempDir dir;
  test::TFakeUi ui;
};

TEST_F(ConversionRunTest, PathChecksShowTheirWarningAndTouchNothing) {
  struct TCase {
    const char* name;
    bool index, data, exe;
    const char* text;
    TRunOutcome outcome;
  };
  const TCase cases[] = {
      {"no index", false, true, true, kIndexNotFoundText, TRunOutcome::IndexNotFound},
      {"no data", true, false, true, kDataNotFoundText, TRunOutcome::DataNotFound},
      {"no companion", true, true, false, kExecutableNotFoundText, TRunOutcome::ExecutableNotFound},
  };
  for (const TCase& c : cases) {
    test::TTempDir other;
    ui = test::TFakeUi{};
    // A folder where a file is expected counts as missing.
    if (c.index)
      test::WriteBytes(other / "TH2Data.000", {'P', 'A', 'C', 'K', 0, 0, 0, 0});
    else
      fs::create_directory(other / "TH2Data.000");
    if (c.data) test::WriteBytes(other / "TH2Data.001", {});
    if (c.exe) test::WriteBytes(other / "Run.exe", {});
    ui.Source = other / "TH2Data.000";
    ui.Dest = other / "Run.exe";
    TConversionRun run(other.Path().string());
    EXPECT_EQ(run.Run(ui), c.outcome) << c.name;
    ASSERT_EQ(ui.Shown.size(), 1u) << c.name;
    EXPECT_EQ(ui.Shown[0].Text, c.text);
    EXPECT_EQ(LookOf(ui.Shown[0]), kWarning);
    EXPECT_FALSE(fs::exists(other / "B")) << c.name;
    EXPECT_FALSE(ui.Closed);
  }
}

TEST_F(ConversionRunTest, CancelAtTheConfirmationLeavesNoOutputFolder) {
  WriteArchive({});
  ui.Answers = {false};
  EXPECT_EQ(Run(), TRunOutcome::Cancelled);
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].Text,
            "実行しますか？\r\n\r\n（実行前に窓辺のこびとが実行中なら終了してください）　　");
  EXPECT_EQ(LookOf(ui.Shown[0]), kConfirmation);
  EXPECT_FALSE(fs::exists(OutDir()));
}

// The four character entries, each with its pose's picture, in the order of the recipes.
const std::vector<demo::TArchiveEntry>& CharacterEntries() {
  static const std::vector<demo::TArchiveEntry> entries = [] {
    std::vector<demo::TArchiveEntry> made;
    for (int pose = 0; pose < 4; ++pose) {
      made.push_back({demo::PoseEntryName(pose), demo::MakeCharacterBm2(pose)});
    }
    return made;
  }();
  return entries;
}

using TFolderBytes = std::map<std::string, std::vector<std::uint8_t>>;

// Every file of a folder with its bytes, temporary files included.
TFolderBytes FolderBytes(const fs::path& folder) {
  TFolderBytes files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    files[name] = entry.is_directory() ? std::vector<std::uint8_t>{'/'}
                                       : test::ReadBytes(entry.path().string());
  }
  return files;
}

// An older character set, as the companion's folder holds it before a run.
const TFolderBytes kOlderSet = {{"001.BMP", {'o', 'l', 'd', '1'}},
                                {"002.BMP", {'o', 'l', 'd', '2'}},
                                {"003.BMP", {'o', 'l', 'd', '3'}},
                                {"000.NAD", {'o', 'l', 'd', '0'}}};

// Every way a walk can end, each starting from an older set in the output folder: the set is
// replaced whole after a complete walk and left exactly as it was otherwise, with no temporary
// file left behind.
TEST_F(ConversionRunTest, TheSetIsReplacedWholeOrNotAtAll) {
  const std::vector<demo::TArchiveEntry>& four = CharacterEntries();
  const demo::TArchiveEntry broken090{"C00210090.BM2", {'B', 'M'}};
  const demo::TArchiveEntry broken110{"C00210110.BM2", {'B', 'M'}};
  const std::vector<std::string> allMissing = {"C00210090.BM2", "C00210080.BM2", "C00210200.BM2",
                                               "C00210110.BM2"};
  enum TEnd { kNew, kOld, kOldAfterAFailedReplace };
  struct TCase {
    const char* name;
    std::vector<demo::TArchiveEntry> entries;
    std::function<void()> arrange;  // a fault put in place after the older set
    TRunOutcome outcome;            // when the run ends without an error
    const char* error;              // the error's text; nullptr: none
    std::vector<std::string> missing;
    TEnd folder;
  };
  const auto none = [] {};
  const TCase cases[] = {
      {"complete", four, none, TRunOutcome::Completed, nullptr, {}, kNew},
      {"count 0", {}, none, TRunOutcome::Incomplete, nullptr, allMissing, kOld},
      {"no wanted name",
       {{"c00210090.bm2", four[0].bytes},
        {"C00210090.BM2 ", four[0].bytes},
        {"C00210090.BM2XXXXXXXXXXX", four[0].bytes}},
       none,
       TRunOutcome::Incomplete,
       nullptr,
       allMissing,
       kOld},
      {"three of the four",
       {four[0], four[1], four[2]},
       none,
       TRunOutcome::Incomplete,
       nullptr,
       {"C00210110.BM2"},
       kOld},
      {"duplicates, the later one counts",
       {{"C00210090.BM2", four[2].bytes},
        four[3],
        four[0],
        four[1],
        four[2],
        {"C00210110.BM2", four[3].bytes}},
       none,
       TRunOutcome::Completed,
       nullptr,
       {},
       kNew},
      {"error in the first wanted entry",
       {broken090, four[1], four[2], four[3]},
       none,
       TRunOutcome::Completed,
       kReadErrorText,
       {},
       kOld},
      {"error in the last wanted entry",
       {four[0], four[1], four[2], broken110},
       none,
       TRunOutcome::Completed,
       kReadErrorText,
       {},
       kOld},
      {"error after a complete set",
       {four[0], four[1], four[2], four[3], broken090},
       none,
       TRunOutcome::Completed,
       kReadErrorText,
       {},
       kOld},
      {"a rename that fails",
       four,
       [this] {
         // 002.BMP is a folder, which no file replaces: not even 001.BMP, first in index
         // order, changes.
         fs::remove(OutDir() + "002.BMP");
         fs::create_directory(OutDir() + "002.BMP");
         test::WriteBytes(OutDir() + "002.BMP/keep", {1});
       },
       TRunOutcome::Completed,
       "",
       {},
       kOldAfterAFailedReplace},
  };

  // What a complete walk writes.
  WriteArchive(four);
  ASSERT_EQ(Run(), TRunOutcome::Completed);
  const TFolderBytes newSet = FolderBytes(OutDir());
  ASSERT_EQ(newSet.size(), 4u);

  for (const TCase& c : cases) {
    fs::remove_all(OutDir());
    fs::create_directories(OutDir());
    for (const auto& [name, bytes] : kOlderSet) test::WriteBytes(OutDir() + name, bytes);
    WriteArchive(c.entries);
    c.arrange();
    const TFolderBytes before = FolderBytes(OutDir());
    ui = test::TFakeUi{};
    ui.Source = dir / "TH2Data.000";
    ui.Dest = dir / "Kobitone/Kobitone.exe";
    ui.Answers = {true, false};
    TConversionRun run(dir / "tool");
    run.PrepareCharacterFile();
    std::string error;
    TRunOutcome outcome = TRunOutcome::Cancelled;
    try {
      outcome = run.Run(ui);
    } catch (const TError& e) {
      error = e.Text();
    }
    if (c.error == nullptr) {
      EXPECT_EQ(error, "") << c.name;
      EXPECT_EQ(outcome, c.outcome) << c.name;
    } else if (*c.error != '\0') {
      EXPECT_EQ(error, c.error) << c.name;
    }
    EXPECT_EQ(run.MissingEntries(), c.missing) << c.name;
    const TFolderBytes after = FolderBytes(OutDir());
    switch (c.folder) {
      case kNew:
        EXPECT_TRUE(after == newSet) << c.name;
        break;
      case kOld:
        EXPECT_TRUE(after == before) << c.name;
        break;
      case kOldAfterAFailedReplace:
        EXPECT_EQ(error, FormatText(kCreateErrorFormat, OutDir() + "002.BMP")) << c.name;
        EXPECT_EQ(run.Place().File, OutDir() + "002.BMP") << c.name;
        EXPECT_TRUE(after == before) << c.name;
        break;
    }
  }
}

// The window's side of an incomplete archive: its own warning, the window stays open and the
// companion is not offered.
TEST_F(ConversionRunTest, AnIncompleteArchiveIsReportedAndTheWindowStaysOpen) {
  WriteArchive({CharacterEntries()[0]});
  EXPECT_EQ(Run(), TRunOutcome::Incomplete);
  ASSERT_EQ(ui.Shown.size(), 2u);
  EXPECT_EQ(ui.Shown[1].Text, "ToHeart2ファイルにキャラクタ画像がそろっていませんでした　　");
  EXPECT_EQ(LookOf(ui.Shown[1]), kWarning);
  EXPECT_TRUE(fs::is_directory(OutDir()));
  EXPECT_TRUE(ui.Started.empty());
  EXPECT_FALSE(ui.Closed);
}

TEST_F(ConversionRunTest, IndexThatIsNotAPackArchiveIsRejectedAfterTheFolderIsMade) {
  for (const std::vector<std::uint8_t>& header :
       {std::vector<std::uint8_t>{'p', 'a', 'c', 'k', 0, 0, 0, 0},
        std::vector<std::uint8_t>{'P', 'A', 'C', 0, 0, 0, 0, 0}}) {
    ui.Shown.clear();
    test::WriteBytes(dir / "TH2Data.000", header);
    test::WriteBytes(dir / "TH2Data.001", {});
    EXPECT_EQ(Run(), TRunOutcome::NotPackArchive);
    ASSERT_EQ(ui.Shown.size(), 2u);
    EXPECT_EQ(ui.Shown[1].Text, kNotPackText);
    EXPECT_EQ(LookOf(ui.Shown[1]), kWarning);
    EXPECT_TRUE(fs::is_directory(OutDir()));
    EXPECT_FALSE(ui.Closed);
  }
}

TEST_F(ConversionRunTest, ShortIndexesEndTheRunWithTheReadErrorAfterEarlierEntries) {
  // Three records announced, one present: the present one is handled before the error, and its
  // picture is not written.
  std::vector<demo::TArchiveEntry> entries = {{"C00210090.BM2", demo::MakeCharacterBm2(0)}};
  WriteArchive(entries);
  std::vector<std::uint8_t> index = test::ReadBytes(dir / "TH2Data.000");
  PutU16(&index[4], 3);
  test::WriteBytes(dir / "TH2Data.000", index);
  EXPECT_EQ(RunExpectingError(), kReadErrorText);
  EXPECT_TRUE(fs::is_empty(OutDir()));

  test::WriteBytes(dir / "TH2Data.000", {'P', 'A', 'C', 'K', 1});
  EXPECT_EQ(RunExpectingError(), kReadErrorText);
}

TEST_F(ConversionRunTest, ErrorsReleaseTheArchiveAndChangeNothingInIt) {
  // An entry that reaches past the end of the data file.
  WriteArchive({{"C00210110.BM2", demo::MakeCharacterBm2(3)}});
  std::vector<std::uint8_t> index = test::ReadBytes(dir / "TH2Data.000");
  const auto dataSize = static_cast<std::uint32_t>(fs::file_size(dir / "TH2Data.001"));
  PutU32(&index[8 + 28], dataSize - GetU32(&index[8 + 24]) + 1);
  test::WriteBytes(dir / "TH2Data.000", index);
  const auto indexBefore = test::ReadBytes(dir / "TH2Data.000");
  const auto dataBefore = test::ReadBytes(dir / "TH2Data.001");
  // The descriptors this process holds. Windows has no such list; there the second run below
  // shows it, as it cannot open archive files that the first kept (they are held unshared).
  const auto openFiles = []() -> std::ptrdiff_t {
    if (kNativeFlavour == TPathFlavour::Windows) return 0;
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
  };
  const auto openBefore = openFiles();
  EXPECT_EQ(RunExpectingError(), kReadErrorText);
  EXPECT_EQ(openFiles(), openBefore);
  EXPECT_EQ(RunExpectingError(), kReadErrorText);  // a second run opens the files again
  EXPECT_EQ(test::ReadBytes(dir / "TH2Data.000"), indexBefore);
  EXPECT_EQ(test::ReadBytes(dir / "TH2Data.001"), dataBefore);
  EXPECT_FALSE(fs::exists(OutDir() + "000.NAD"));
}

TEST_F(ConversionRunTest, ACompletedRunWritesTheCharacterSetAndStartsTheCompanionOnOk) {
  const demo::TDemoPaths paths = demo::WriteDemoArchive(dir / "demo");
  ui.Source = paths.indexFile;
  ui.Dest = paths.companionExe;
  ui.Answers = {true, true};
  EXPECT_EQ(Run(), TRunOutcome::Completed);
  const std::string out = dir / "demo/Kobitone/B/";
  EXPECT_EQ(fs::file_size(out + "001.BMP"), 76854u);
  EXPECT_EQ(fs::file_size(out + "002.BMP"), 76854u);
  EXPECT_EQ(fs::file_size(out + "003.BMP"), 76854u);
  EXPECT_EQ(fs::file_size(out + "000.NAD"), 41299u);
  // The intermediate files keep their squares.
  EXPECT_EQ(fs::file_size(dir / "tool/C00210090.BM2.bmp"), 319534u);
  EXPECT_EQ(fs::file_size(dir / "tool/C00210110.BM2.bmp"), 371766u);
  EXPECT_EQ(ui.Started, std::vector<std::string>{paths.companionExe});
  EXPECT_TRUE(ui.Closed);
}

// Both paths pasted with the quotes of a copied path: found, and the companion is started by
// its path without them.
TEST_F(ConversionRunTest, QuotedPathsNameTheFilesWithoutTheirQuotes) {
  const demo::TDemoPaths paths = demo::WriteDemoArchive(dir / "demo");
  ui.Source = "\"" + paths.indexFile + "\"";
  ui.Dest = " \"" + paths.companionExe + "\" ";
  ui.Answers = {true, true};
  EXPECT_EQ(Run(), TRunOutcome::Completed);
  EXPECT_EQ(fs::file_size(dir / "demo/Kobitone/B/000.NAD"), 41299u);
  EXPECT_EQ(ui.Started, std::vector<std::string>{paths.companionExe});
}

TEST(ConversionRun, OutputFolderOfARelativeExecutableIsAbsolute) {
  if (kNativeFlavour == TPathFlavour::Windows) {
    EXPECT_EQ(OutputDirFor("Run.exe"), CurrentDir() + R"(\B\)");
    EXPECT_EQ(OutputDirFor(R"(D:\Apps\Companion\Run.exe)"), R"(D:\Apps\Companion\B\)");
    EXPECT_EQ(OutputDirFor(R"(C:\Run.exe)"), R"(C:\\B\)");
    return;
  }
  EXPECT_EQ(OutputDirFor("Run.exe"), CurrentDir() + "/B/");
  EXPECT_EQ(OutputDirFor("/apps/companion/Run.exe"), "/apps/companion/B/");
  EXPECT_EQ(OutputDirFor("/Run.exe"), "//B/");
}

TEST(ConversionRun, ErrorReportUsesTheApplicationTitleAndTheErrorIcon) {
  test::TFakeUi ui;
  ShowErrorReport(ui, kReadErrorText);
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].Text, "ｽﾄﾘｰﾑからの読み込みｴﾗｰ.");
  EXPECT_EQ(LookOf(ui.Shown[0]), kErrorReport);
}

}  // namespace
}  // namespace popuran
