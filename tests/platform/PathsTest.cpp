/*
 * Tests the path helpers and the file checks built on them. Each pure path function takes a
 * TPathFlavour, so both Windows and POSIX rules run on any host. Parameterised suites feed
 * TPathCase rows of flavour, input and expected output to ChangeFileExt, ExtractFileDir and
 * JoinPath. Plain tests cover quote stripping, the installed-programs rule, folder creation and
 * AbsolutePath against a temporary folder, and the error report texts.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/Error.h"
#include "platform/Paths.h"
#include "support/TempDir.h"

namespace popuran {
namespace {

struct TPathCase {
  TPathFlavour flavour;
  const char* path;
  const char* expected;
};

// gtest calls this PrintTo to name each parameterised row by its flavour and input path, so a
// failing row can be found by its path.
void PrintTo(const TPathCase& c, std::ostream* os) {
  *os << (c.flavour == TPathFlavour::Windows ? "windows " : "posix ") << c.path;
}

class ChangeFileExtTest : public testing::TestWithParam<TPathCase> {};

TEST_P(ChangeFileExtTest, ReplacesOrAppendsTheExtension) {
  const TPathCase& c = GetParam();
  EXPECT_EQ(ChangeFileExt(c.path, ".001", c.flavour), c.expected);
}

// Only the last name component's extension is replaced: "D:\Data.old\TH2Data" gains ".001" rather
// than losing text after the folder's dot. "a.b.c" loses only ".c", and a drive-relative
// "C:TH2Data" is treated as a name with no extension. Under POSIX a backslash separates nothing,
// so "dir.x\TH2Data" is one name whose last dot follows "dir", giving "dir.001".
INSTANTIATE_TEST_SUITE_P(
    Paths, ChangeFileExtTest,
    testing::Values(
        TPathCase{TPathFlavour::Windows, R"(D:\Game\TH2Data.000)", R"(D:\Game\TH2Data.001)"},
        TPathCase{TPathFlavour::Windows, R"(D:\Game\TH2Data)", R"(D:\Game\TH2Data.001)"},
        TPathCase{TPathFlavour::Windows, R"(D:\Data.old\TH2Data)", R"(D:\Data.old\TH2Data.001)"},
        TPathCase{TPathFlavour::Windows, "C:TH2Data", "C:TH2Data.001"},
        TPathCase{TPathFlavour::Windows, "a.b.c", "a.b.001"},
        TPathCase{TPathFlavour::Posix, "/game/TH2Data.000", "/game/TH2Data.001"},
        TPathCase{TPathFlavour::Posix, "/game/TH2Data", "/game/TH2Data.001"},
        TPathCase{TPathFlavour::Posix, "/data.old/TH2Data", "/data.old/TH2Data.001"},
        // A backslash is an ordinary character in a POSIX name.
        TPathCase{TPathFlavour::Posix, R"(dir.x\TH2Data)", "dir.001"}));

class ExtractFileDirTest : public testing::TestWithParam<TPathCase> {};

TEST_P(ExtractFileDirTest, KeepsTheRootSeparatorOnly) {
  const TPathCase& c = GetParam();
  EXPECT_EQ(ExtractFileDir(c.path, c.flavour), c.expected);
}

// Only a root keeps its trailing separator: "C:\Run.exe" gives "C:\" and "\Run.exe" gives "\", but
// a deeper folder drops its separator. A drive-relative "C:Run.exe" gives "C:", and a bare name
// gives "".
INSTANTIATE_TEST_SUITE_P(
    Paths, ExtractFileDirTest,
    testing::Values(TPathCase{TPathFlavour::Windows, R"(D:\Apps\Companion\Run.exe)",
                              R"(D:\Apps\Companion)"},
                    TPathCase{TPathFlavour::Windows, R"(C:\Run.exe)", R"(C:\)"},
                    TPathCase{TPathFlavour::Windows, "C:Run.exe", "C:"},
                    TPathCase{TPathFlavour::Windows, R"(\Run.exe)", R"(\)"},
                    TPathCase{TPathFlavour::Windows, "Run.exe", ""},
                    TPathCase{TPathFlavour::Posix, "/apps/companion/Run.exe", "/apps/companion"},
                    TPathCase{TPathFlavour::Posix, "/Run.exe", "/"},
                    TPathCase{TPathFlavour::Posix, "Run.exe", ""}));

class JoinPathTest : public testing::TestWithParam<TPathCase> {};

TEST_P(JoinPathTest, PutsOneSeparatorBetweenFolderAndName) {
  const TPathCase& c = GetParam();
  EXPECT_EQ(JoinPath(c.path, "Run.exe", c.flavour), c.expected);
}

// A separator is added only when the folder does not already end in one, and an empty folder gives
// the bare name. Under POSIX "dir\" does not end in a separator, so "/" is added after the
// backslash.
INSTANTIATE_TEST_SUITE_P(
    Paths, JoinPathTest,
    testing::Values(TPathCase{TPathFlavour::Windows, R"(D:\Apps)", R"(D:\Apps\Run.exe)"},
                    TPathCase{TPathFlavour::Windows, R"(D:\Apps\)", R"(D:\Apps\Run.exe)"},
                    TPathCase{TPathFlavour::Windows, R"(C:\)", R"(C:\Run.exe)"},
                    TPathCase{TPathFlavour::Windows, "", "Run.exe"},
                    TPathCase{TPathFlavour::Posix, "/apps", "/apps/Run.exe"},
                    TPathCase{TPathFlavour::Posix, "/apps/", "/apps/Run.exe"},
                    TPathCase{TPathFlavour::Posix, "/", "/Run.exe"},
                    TPathCase{TPathFlavour::Posix, "", "Run.exe"},
                    // A backslash ends no folder in a POSIX name.
                    TPathCase{TPathFlavour::Posix, R"(dir\)", R"(dir\/Run.exe)"}));

struct TProgramsFolderCase {
  TPathFlavour flavour;
  const char* folder;
  bool installed;
};

// Quotes are removed only when, after surrounding blanks are trimmed, the text both starts and
// ends with one. The trimming happens only in that case, so the unquoted " /home/a/x " keeps its
// blanks. A lone quote and "half quoted" stay as typed, and a pair of quotes alone becomes "".
TEST(Paths, UnquotedPathDropsTheQuotesOfACopiedPathOnly) {
  const struct {
    std::string typed;
    std::string path;
  } cases[] = {
      {R"("C:\Games\TH2Data.000")", R"(C:\Games\TH2Data.000)"},
      {" \"D:\\窓辺 のこびと\\Kobitone.exe\"\t", "D:\\窓辺 のこびと\\Kobitone.exe"},
      {"/home/a b/TH2Data.000", "/home/a b/TH2Data.000"},
      {" /home/a/x ", " /home/a/x "},  // blanks without quotes may belong to the name
      {R"("half quoted)", R"("half quoted)"},
      {R"(")", R"(")"},
      {R"("")", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(UnquotedPath(c.typed), c.path) << c.typed;
}

// A folder counts only when its last component is exactly "bin", with one trailing separator
// allowed. The comparison ignores case under Windows ("BIN\") but not under POSIX ("/usr/BIN"). A
// component that only contains "bin", a subfolder of a bin folder, a root and an empty path never
// count.
TEST(Paths, InstalledProgramsFoldersAreTheBinFolders) {
  const TProgramsFolderCase cases[] = {
      {TPathFlavour::Posix, "/usr/bin", true},
      {TPathFlavour::Posix, "/usr/local/bin/", true},
      {TPathFlavour::Posix, "/home/user/.local/bin", true},
      {TPathFlavour::Posix, "/opt/popuran/bin", true},
      {TPathFlavour::Posix, "bin", true},
      // A build tree, an unpacked folder, and names that only contain "bin".
      {TPathFlavour::Posix, "/home/user/popuran/build/src/qt", false},
      {TPathFlavour::Posix, "/home/user/bin-old", false},
      {TPathFlavour::Posix, "/home/user/cabin", false},
      {TPathFlavour::Posix, "/usr/bin/popuran", false},
      {TPathFlavour::Posix, "/usr/BIN", false},
      {TPathFlavour::Posix, "/", false},
      {TPathFlavour::Posix, "", false},
      {TPathFlavour::Windows, R"(C:\msys64\usr\bin)", true},
      {TPathFlavour::Windows, R"(D:\Tools\BIN\)", true},
      {TPathFlavour::Windows, "C:bin", true},
      {TPathFlavour::Windows, R"(C:\Users\me\Downloads\popuran-0.1.0-win64)", false},
      {TPathFlavour::Windows, R"(C:\)", false},
      // A backslash is an ordinary character in a POSIX name.
      {TPathFlavour::Posix, R"(C:\tools\bin)", false},
  };
  for (const TProgramsFolderCase& c : cases) {
    EXPECT_EQ(IsInstalledProgramsFolder(c.folder, c.flavour), c.installed) << c.folder;
  }
}

// Appending "\B\" to the folder of a program at a drive root gives "C:\\B\", because
// ExtractFileDir keeps the root's separator. The deeper case shows the single separator.
TEST(Paths, OutputFolderOfADriveRootHasADoubledSeparator) {
  // The companion in a root folder: its folder keeps the root separator and one more follows.
  EXPECT_EQ(ExtractFileDir(R"(C:\Run.exe)", TPathFlavour::Windows) + R"(\B\)", R"(C:\\B\)");
  EXPECT_EQ(ExtractFileDir(R"(D:\Apps\Companion\Run.exe)", TPathFlavour::Windows) + R"(\B\)",
            R"(D:\Apps\Companion\B\)");
}

TEST(Paths, FileExistsIsFalseForFoldersAndMissingFiles) {
  test::TTempDir dir;
  test::WriteBytes(dir / "file", {1});
  EXPECT_TRUE(FileExists(dir / "file"));
  EXPECT_FALSE(FileExists(dir.Path().string()));
  EXPECT_FALSE(FileExists(dir / "missing"));
  // An empty path is reported as no file rather than raising.
  EXPECT_FALSE(FileExists(""));
}

// ForceDirectories accepts a trailing separator and a folder that already exists. When a regular
// file blocks one level, it returns quietly and creates nothing below it.
TEST(Paths, ForceDirectoriesCreatesEveryLevelAndPassesOverFailures) {
  test::TTempDir dir;
  ForceDirectories(dir / "a/b/c/");
  EXPECT_TRUE(DirectoryExists(dir / "a/b/c"));
  ForceDirectories(dir / "a/b/c");  // already there
  EXPECT_TRUE(DirectoryExists(dir / "a/b/c"));
  // A regular file in the way: nothing is created and nothing is raised.
  test::WriteBytes(dir / "file", {1});
  EXPECT_NO_THROW(ForceDirectories(dir / "file/sub/"));
  EXPECT_FALSE(DirectoryExists(dir / "file/sub"));
}

// A relative name is joined to CurrentDir with one native separator, and an absolute path of the
// native flavour comes back unchanged.
TEST(Paths, AbsolutePathAnchorsRelativePathsInTheCurrentFolder) {
  const std::string absolute = kNativeFlavour == TPathFlavour::Windows ? R"(C:\x\y)" : "/x/y";
  EXPECT_EQ(AbsolutePath(absolute), absolute);
  EXPECT_EQ(AbsolutePath("Run.exe"), CurrentDir() + PathSeparator() + "Run.exe");
}

// ErrorReportText adds "." only when the last character sorts after ".". "x" and the text ending
// in a multibyte character gain one; "-" sorts before "." and does not. Text that already ends in
// "." and the empty text stay as they are. The open and create errors place the path in their
// fixed texts.
TEST(Errors, ReportAppendsAFullStopAfterCharactersThatSortAfterIt) {
  EXPECT_EQ(ErrorReportText("ｽﾄﾘｰﾑからの読み込みｴﾗｰ"), "ｽﾄﾘｰﾑからの読み込みｴﾗｰ.");
  EXPECT_EQ(ErrorReportText("done."), "done.");
  EXPECT_EQ(ErrorReportText("ends in -"), "ends in -");
  EXPECT_EQ(ErrorReportText("x"), "x.");
  EXPECT_EQ(ErrorReportText(""), "");
  EXPECT_EQ(TOpenError("/a/b").Text(), "ﾌｧｲﾙ /a/b は開けません");
  EXPECT_EQ(TCreateError("/a/b").Text(), "ﾌｧｲﾙ /a/b を作成できません");
}

}  // namespace
}  // namespace popuran
