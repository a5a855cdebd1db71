// popuran-cli's command line as a whole: help, usage errors and missing inputs, through the
// program's own entry point.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cli/Commands.h"
#include "platform/Paths.h"
#include "support/TempDir.h"

namespace popuran::cli {
namespace {

// One run of the whole program: its exit status and all it wrote to stdout and to stderr, kept
// apart so a test can check each of them.
struct TProgramRun {
  int status;
  std::string out;
  std::string err;
};

// Stdin is empty, so any question the program asks reads end of input at once. Stdout and stderr
// go to separate buffers, so a message on the wrong stream shows up.
TProgramRun Program(const TArguments& args) {
  std::istringstream in;
  std::ostringstream out, err;
  const int status = RunProgram(args, in, out, err);
  return {status, out.str(), err.str()};
}

// When there is no newline, find gives npos and substr takes the whole text. So "a\nb" gives "a"
// and "a" gives "a".
std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// With no newline there is no second line and the result is "". Otherwise it is the first line of
// what follows the first newline: "a\nb\nc" gives "b" and "a\n" gives "".
std::string SecondLine(const std::string& text) {
  const std::size_t start = text.find('\n');
  return start == std::string::npos ? "" : FirstLine(text.substr(start + 1));
}

// The whole first line of convert's help. The help cases and the usage-error cases both compare
// against it, so they check the same text.
constexpr const char* kConvertUsage =
    "usage: popuran-cli convert [--yes] [--launch | --no-launch] [--work-dir DIR] INDEX_FILE "
    "COMPANION_EXE";
constexpr const char* kProgramFirstLine =
    "popuran-cli — makes character sets for the desktop companion program, from the game archive "
    "or from your own pictures";

// Every way of asking for help must succeed: --help, -h, /?, and the help command, for the program
// or for one command. Each must write only to stdout and leave stderr empty. Each case's expected
// first line is printed with a failure, so it shows which case broke.
TEST(CommandLine, HelpGoesToStdoutWithStatusZero) {
  struct TCase {
    TArguments args;
    std::string firstLine;
  };
  const TCase cases[] = {
      {{"convert", "--help"}, kConvertUsage},
      {{"convert", "a", "-h"}, kConvertUsage},  // help wins over what else is there
      {{"demo", "--help"}, "usage: popuran-cli demo [DIR]"},
      {{"nad", "--help"}, "usage: popuran-cli nad PICTURE OUT.NAD"},
      {{"inspect", "--help"}, "usage: popuran-cli inspect FILE [--extract OUT.bmp]"},
      {{"set", "--help"},
       "usage: popuran-cli set [--tolerance N] [--centre-crop] POSE1 POSE2 POSE3 CHARACTER "
       "OUT_FOLDER"},
      {{"preview", "--help"}, "usage: popuran-cli preview B_FOLDER OUT.png"},
      {{"help", "nad"}, "usage: popuran-cli nad PICTURE OUT.NAD"},
      {{"--help"}, kProgramFirstLine},
      {{"-h"}, kProgramFirstLine},
      {{"help"}, kProgramFirstLine},
      {{"/?"}, kProgramFirstLine},
      {{"convert", "/?"}, kConvertUsage},
  };
  for (const TCase& c : cases) {
    const TProgramRun run = Program(c.args);
    EXPECT_EQ(run.status, kExitOk) << c.firstLine;
    EXPECT_EQ(FirstLine(run.out), c.firstLine);
    EXPECT_EQ(run.err, "") << c.firstLine;
  }

  // Short and long options are documented together.
  EXPECT_NE(Program({"convert", "--help"}).out.find("\n  -y, --yes "), std::string::npos);
  // Only the start of the version text is fixed. rfind with position 0 returns 0 only when
  // "popuran-cli " is a prefix.
  const TProgramRun version = Program({"--version"});
  EXPECT_EQ(version.status, kExitOk);
  EXPECT_EQ(version.out.rfind("popuran-cli ", 0), 0u) << version.out;
}

// The program's help is made from the commands' own definitions: each command's usage and
// option lines are in it as the command's help shows them.
TEST(CommandLine, TheProgramHelpHoldsEveryCommandsHelp) {
  const std::string help = Program({"--help"}).out;
  for (const char* command : {"convert", "demo", "nad", "set", "inspect", "preview"}) {
    const std::string own = Program({command, "--help"}).out;
    // The command's usage line without "usage: " must be a line of the program help, indented by
    // two spaces. For example, "usage: popuran-cli nad PICTURE OUT.NAD" is looked for as "
    // popuran-cli nad PICTURE OUT.NAD\n".
    EXPECT_NE(help.find("  " + FirstLine(own).substr(std::string("usage: ").size()) + "\n"),
              std::string::npos)
        << command;
    std::istringstream lines(own);
    for (std::string line; std::getline(lines, line);) {
      // Lines that start with two spaces and a dash are the command's option lines. Each must be
      // in the program help word for word.
      if (line.rfind("  -", 0) == 0) {
        EXPECT_NE(help.find(line), std::string::npos) << line;
      }
    }
  }
  // The program help also lists the exit statuses, at least the one for success.
  EXPECT_NE(help.find("exit status: 0"), std::string::npos);
}

TEST(CommandLine, UsageErrorsNameTheProblemThenTheUsage) {
  struct TCase {
    TArguments args;
    std::string problem;  // part of the first line
    std::string usage;    // the start of the second line
  };
  // problem must appear in the first stderr line, and usage must start the second. An empty value
  // counts the same as a missing one: --work-dir "" and inspect "". Extra operands name the first
  // one that is not wanted, a repeated --extract is an error, and --launch together with
  // --no-launch names --launch.
  const TCase cases[] = {
      {{}, "a command is needed", "usage:"},
      {{"frob"}, "unknown command frob", "usage:"},
      {{"--frob"}, "--frob", "usage:"},
      {{"help", "frob"}, "help takes the name of one command", "usage:"},
      {{"convert"}, "INDEX_FILE", kConvertUsage},
      {{"convert", "a"}, "COMPANION_EXE", kConvertUsage},
      {{"convert", "a", "b", "c"}, "c", kConvertUsage},
      {{"convert", "--bogus", "a", "b"}, "--bogus", kConvertUsage},
      {{"convert", "--launch", "--no-launch", "a", "b"}, "--launch", kConvertUsage},
      {{"convert", "a", "b", "--work-dir"}, "--work-dir", kConvertUsage},
      {{"convert", "--work-dir", "", "a", "b"}, "--work-dir", kConvertUsage},
      {{"demo", "a", "b"}, "b", "usage: popuran-cli demo"},
      {{"demo", "--x"}, "--x", "usage: popuran-cli demo"},
      {{"nad", "a.bmp"}, "OUT.NAD", "usage: popuran-cli nad"},
      {{"nad", "--x", "a", "b"}, "--x", "usage: popuran-cli nad"},
      {{"inspect", ""}, "FILE", "usage: popuran-cli inspect"},
      {{"inspect"}, "FILE", "usage: popuran-cli inspect"},
      {{"inspect", "a", "b"}, "b", "usage: popuran-cli inspect"},
      {{"inspect", "a", "--extract"}, "--extract", "usage: popuran-cli inspect"},
      {{"inspect", "a", "--extract", "x", "--extract", "y"},
       "--extract",
       "usage: popuran-cli inspect"},
      {{"preview", "B"}, "OUT.png", "usage: popuran-cli preview"},
      {{"preview", "B", "a.png", "b"}, "b", "usage: popuran-cli preview"},
  };
  for (const TCase& c : cases) {
    const TProgramRun run = Program(c.args);
    // Labels a failing case by its first and last argument, or "(none)" when there are no
    // arguments.
    const std::string name = c.args.empty() ? "(none)" : c.args[0] + " … " + c.args.back();
    EXPECT_EQ(run.status, kExitUsage) << name;
    EXPECT_EQ(run.out, "") << name;
    EXPECT_EQ(run.err.rfind("popuran-cli: ", 0), 0u) << name << ": " << run.err;
    // The search starts at 13, the length of "popuran-cli: ", so only the text after the prefix
    // can match the problem.
    EXPECT_NE(FirstLine(run.err).find(c.problem, 13), std::string::npos) << name << ": " << run.err;
    EXPECT_EQ(SecondLine(run.err).rfind(c.usage, 0), 0u) << name << ": " << run.err;
  }
}

// A missing input is status 2 for every command, as for convert, and nothing is written.
TEST(CommandLine, AMissingInputIsStatusTwo) {
  // The temporary folder holds a path that is never made, an output path that no run may create,
  // and an empty folder to pass where a file is expected.
  test::TTempDir dir;
  const std::string missing = dir / "missing";
  const std::string output = dir / "out";
  std::filesystem::create_directory(dir / "empty");
  const std::string emptyFolder = dir / "empty";
  struct TCase {
    TArguments args;
    std::string err;
  };
  std::vector<TCase> cases = {
      {{"nad", missing, output}, "popuran-cli: " + missing + ": no such file\n"},
      {{"nad", emptyFolder, output}, "popuran-cli: " + emptyFolder + ": a folder, not a file\n"},
      {{"inspect", missing}, "popuran-cli: " + missing + ": no such file\n"},
      {{"inspect", missing, "--extract", output}, "popuran-cli: " + missing + ": no such file\n"},
  };
  // Preview cases run only in builds that have preview. For an empty folder the error names the
  // first picture it needed, 001.BMP, joined with the platform's separator.
  if (kPreviewAvailable) {
    cases.push_back(
        {{"preview", missing, output}, "popuran-cli: " + missing + ": no such folder\n"});
    cases.push_back({{"preview", emptyFolder, output},
                     "popuran-cli: " + emptyFolder + PathSeparator() + "001.BMP: no such file\n"});
  }
  for (const TCase& c : cases) {
    const TProgramRun run = Program(c.args);
    EXPECT_EQ(run.status, kExitUsage) << c.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "") << c.err;
    // Even when the failure is found after the arguments are parsed, no output is left behind.
    EXPECT_FALSE(std::filesystem::exists(output)) << c.err;
  }
}

}  // namespace
}  // namespace popuran::cli
