#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "app/Messages.h"
#include "cli/Commands.h"
#include "demo/DemoArchive.h"
#include "platform/Error.h"
#include "support/Sha256.h"
#include "support/TempDir.h"

namespace popuran::cli {
namespace {

namespace fs = std::filesystem;

struct TConsoleRun {
  int status;
  std::string out;
  std::string err;
};

TConsoleRun Convert(const TArguments& args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunConvertCommand(args, in, out, err);
  return {status, out.str(), err.str()};
}

TEST(Sha256, MatchesKnownDigests) {
  EXPECT_EQ(test::Sha256Hex({}),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(test::Sha256Hex({'a', 'b', 'c'}),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

class ConvertCommandTest : public testing::Test {
 protected:
  void SetUp() override {
    paths = demo::WriteDemoArchive(dir / "demo");
    fs::create_directory(dir.Path() / "work");
  }
  TArguments With(std::initializer_list<std::string> options) const {
    TArguments args(options);
    args.insert(args.end(), {"--work-dir", dir / "work", paths.indexFile, paths.companionExe});
    return args;
  }
  std::string OutDir() const { return dir / "demo/Kobitone/B/"; }

  test::TTempDir dir;
  demo::TDemoPaths paths;
};

TEST_F(ConvertCommandTest, UsageErrorsExitWithTwo) {
  EXPECT_EQ(Convert({}).status, kExitUsage);
  EXPECT_EQ(Convert({"only-one"}).status, kExitUsage);
  EXPECT_EQ(Convert({"--bogus", "a", "b"}).status, kExitUsage);
}

// A work folder that is not there is made, as the folder B is, once the confirmation lets the
// run go ahead; a cancelled run leaves no folder behind.
TEST_F(ConvertCommandTest, AMissingWorkFolderIsMadeWhenTheRunGoesAhead) {
  struct TCase {
    const char* input;
    int status;
  };
  for (const TCase& c : {TCase{"yes\n", kExitOk}, TCase{"no\n", kExitCancelled}}) {
    const std::string workDir = dir / "new/work";
    fs::remove_all(dir / "new");
    const TConsoleRun run = Convert(
        {"--no-launch", "--work-dir", workDir, paths.indexFile, paths.companionExe}, c.input);
    EXPECT_EQ(run.status, c.status) << c.input << run.err;
    EXPECT_EQ(fs::exists(workDir + "/C00210080.BM2.bmp"), c.status == kExitOk) << c.input;
    EXPECT_EQ(fs::exists(dir / "new"), c.status == kExitOk) << c.input;
  }
}

TEST_F(ConvertCommandTest, QuestionsAreAnsweredFromStdinOrOptions) {
  struct TCase {
    const char* name;
    std::vector<std::string> options;
    const char* input;
    int status;
    bool written;
    const char* line;  // a line that stdout must show
  };
  const TCase cases[] = {
      {"end of input cancels", {}, "", kExitCancelled, false, "  (cancelled: nothing was done)\n"},
      {"no cancels", {}, "no\n", kExitCancelled, false, "  (cancelled: nothing was done)\n"},
      {"yes confirms, then end of input", {}, "YES\n", kExitOk, true, "[y/N] \n"},
      {"はい confirms",
       {"--no-launch"},
       "はい\n",
       kExitOk,
       true,
       "  (--no-launch: the companion is not started)\n"},
      {"--yes needs no input",
       {"--yes", "--no-launch"},
       "",
       kExitOk,
       true,
       "  (--yes: answered with OK)\n"},
  };
  for (const TCase& c : cases) {
    fs::remove_all(OutDir());
    TArguments args(c.options.begin(), c.options.end());
    args.insert(args.end(), {"--work-dir", dir / "work", paths.indexFile, paths.companionExe});
    const TConsoleRun run = Convert(args, c.input);
    EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.err;
    EXPECT_EQ(fs::exists(OutDir() + "000.NAD"), c.written) << c.name;
    // The confirmation's line breaks are the console's own.
    EXPECT_EQ(run.out.rfind("実行しますか？\n\n（実行前に", 0), 0u) << c.name;
    if (c.written) {
      EXPECT_NE(run.out.find(kCompletedText), std::string::npos) << c.name;
    }
    EXPECT_NE(run.out.find(c.line), std::string::npos) << c.name << "\n" << run.out;
    EXPECT_EQ(run.err, "") << c.name;
  }
}

// Each problem keeps the tool's own text alone on its line; the next line says where, so a user
// of the command line can act on it.
TEST_F(ConvertCommandTest, ProblemsGoToStderrWithWhereTheyHappened) {
  struct TCase {
    const char* name;
    std::function<void()> arrange;
    int status;
    std::string err;
  };
  const std::string missingIndex = dir / "none.000";
  const TCase cases[] = {
      {"index not found", [&] { fs::rename(paths.indexFile, missingIndex); }, kExitUsage,
       std::string(kIndexNotFoundText) + "\n  looked for: " + paths.indexFile + "\n"},
      {"data not found", [&] { fs::remove(paths.dataFile); }, kExitUsage,
       std::string(kDataNotFoundText) + "\n  looked for: " + paths.dataFile + "\n"},
      {"companion not found", [&] { fs::remove(paths.companionExe); }, kExitUsage,
       std::string(kExecutableNotFoundText) + "\n  looked for: " + paths.companionExe + "\n"},
      {"not a PACK archive",
       [&] {
         test::WriteBytes(paths.indexFile, {'K', 'C', 'A', 'P', 0, 0, 0, 0});
       },
       kExitNotPack, std::string(kNotPackText) + "\n  index: " + paths.indexFile + "\n"},
      {"no character pictures",
       [&] {
         test::WriteBytes(paths.indexFile, {'P', 'A', 'C', 'K', 0, 0, 0, 0});
       },
       kExitIncomplete,
       std::string(kIncompleteText) +
           "\n  missing entries: C00210090.BM2, C00210080.BM2, C00210200.BM2, C00210110.BM2 "
           "(index " +
           paths.indexFile + ")\n"},
      {"short index",
       [&] {
         test::WriteBytes(paths.indexFile, {'P', 'A', 'C', 'K'});
       },
       kExitError, "ｽﾄﾘｰﾑからの読み込みｴﾗｰ.\n  file " + paths.indexFile + "\n"},
      {"entry past the data file's end",
       [&] {
         // The data file ends inside the first wanted entry, C00210080.BM2.
         std::vector<std::uint8_t> data = test::ReadBytes(paths.dataFile);
         data.resize(200);
         test::WriteBytes(paths.dataFile, data);
       },
       kExitError, "ｽﾄﾘｰﾑからの読み込みｴﾗｰ.\n  entry C00210080.BM2, file " + paths.dataFile + "\n"},
      {"a file of the set that cannot be replaced",
       [&] {
         // The detail line names the file, not the folder it is in.
         fs::create_directories(OutDir() + "003.BMP/inside");
       },
       kExitError,
       "ﾌｧｲﾙ " + OutDir() + "003.BMP を作成できません.\n  file " + OutDir() + "003.BMP\n"},
  };
  for (const TCase& c : cases) {
    fs::remove_all(dir.Path() / "demo");
    paths = demo::WriteDemoArchive(dir / "demo");
    c.arrange();
    const TConsoleRun run = Convert(With({"--yes", "--no-launch"}));
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(run.err, c.err) << c.name;
    if (fs::exists(missingIndex)) fs::remove(missingIndex);
  }
}

// Paths pasted with the quotes of a copied path are found; the companion starts with the path
// without them, and a companion that does not start is a warning, not a failed run.
TEST_F(ConvertCommandTest, QuotedPathsAreFoundAndAFailedStartIsAWarning) {
  const std::string companion = dir / "demo/Kobitone/Run.exe";
  test::WriteBytes(companion, {'#', '!'});  // not a program that can be started
  const TConsoleRun run = Convert({"--yes", "--launch", "--work-dir", dir / "work",
                                   "\"" + paths.indexFile + "\"", " \"" + companion + "\" "});
  EXPECT_EQ(run.status, kExitOk) << run.err;
  EXPECT_TRUE(fs::exists(OutDir() + "000.NAD"));
  EXPECT_EQ(run.err,
            "popuran-cli: warning: the companion program " + companion + " could not be started\n");
}

// Another program holding a file of the set is named on the detail line.
TEST(ReportFailure, AFileInUseIsNamedWithItsNote) {
  std::ostringstream err;
  EXPECT_EQ(ReportFailure(TCreateError("B/003.BMP", true), err), kExitError);
  EXPECT_EQ(err.str(),
            "ﾌｧｲﾙ B/003.BMP を作成できません.\n  file B/003.BMP: in use by another program\n");
}

}  // namespace
}  // namespace popuran::cli
