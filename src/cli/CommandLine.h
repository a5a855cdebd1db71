// The command line of popuran-cli, read with CLI11. Each command has one definition: its
// options, arguments and their help, bound to the fields its run reads. The command's own parse
// and the program's help are both made from it, so the help cannot drift from what is parsed.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "cli/Commands.h"

namespace CLI {
class App;
}

namespace popuran::cli {

inline constexpr const char* kProgramName = "popuran-cli";

struct TConvertOptions {
  bool Yes = false;
  bool Launch = false;
  bool NoLaunch = false;
  std::string WorkDir;  // empty: the tool's folder
  std::string IndexFile;
  std::string CompanionExe;
};

struct TDemoOptions {
  std::string Dir = "popuran-demo";
};

struct TNadOptions {
  std::string Picture;
  std::string Output;
};

struct TSetOptions {
  std::string Pose1;
  std::string Pose2;
  std::string Pose3;
  std::string Character;
  std::string Folder;
  std::int32_t Tolerance = 0;
  bool CentreCrop = false;
};

struct TInspectOptions {
  std::string File;
  std::string Extract;  // empty: nothing is extracted
};

struct TPreviewOptions {
  std::string Folder;
  std::string Output;
};

void DefineConvertCommand(CLI::App& app, TConvertOptions& options);
void DefineDemoCommand(CLI::App& app, TDemoOptions& options);
void DefineNadCommand(CLI::App& app, TNadOptions& options);
void DefineSetCommand(CLI::App& app, TSetOptions& options);
void DefineInspectCommand(CLI::App& app, TInspectOptions& options);
void DefinePreviewCommand(CLI::App& app, TPreviewOptions& options);

// An empty application with the program's help layout and help flag, for a definition to fill.
std::shared_ptr<CLI::App> NewCommandApp();

// Parses arguments by a definition. Nothing when the command is to run; otherwise the status to
// end with: kExitOk once --help printed the help on out, kExitUsage once the problem and the
// usage went to err ("popuran-cli: " and the problem on the first line).
std::optional<int> ParseCommandLine(CLI::App& app, const TArguments& args, std::ostream& out,
                                    std::ostream& err);

template <class TOptions>
std::optional<int> ParseCommand(void (*define)(CLI::App&, TOptions&), TOptions& options,
                                const TArguments& args, std::ostream& out, std::ostream& err) {
  const std::shared_ptr<CLI::App> app = NewCommandApp();
  define(*app, options);
  return ParseCommandLine(*app, args, out, err);
}

// The whole program's definition: its own options, and every command's definition as one of its
// subcommands, in the order the help lists them. Documentation is made from it.
std::shared_ptr<const CLI::App> ProgramDefinition();

// The lines a usage error shows after its problem: the command's usage line, or for the program
// itself the usage of every command.
std::string UsageText(const CLI::App& app);

// When an input file is not there, says so on err and returns true. A missing input is
// status 2, as for convert.
bool InputIsMissing(const std::string& path, std::ostream& err);

// The lines of those refusals: an input that is not there (or is a folder), and an output that
// is one of the inputs.
void ReportMissingInput(const std::string& path, std::ostream& err);
void ReportOutputIsAnInput(const std::string& output, const std::string& input, std::ostream& err);

}  // namespace popuran::cli
