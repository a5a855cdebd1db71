// What the commands share: their definitions on the command line, the help made from them, the
// parse that turns CLI11's outcomes into exit statuses, and the checks of inputs and outputs.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <ostream>
#include <set>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "imaging/Keying.h"
#include "pictures/PictureReader.h"
#include "platform/Error.h"
#include "platform/Paths.h"

namespace popuran::cli {

namespace {

// A file or folder name as typed or pasted: the quotes of a copied path are dropped, and an
// empty name, which would name no file, is refused like any other misuse.
const CLI::Validator kPathName(
    [](std::string& value) {
      // Runs as a transform, so the unquoted name replaces the typed one before CLI11 stores it in
      // the option's field; CLI11 takes a non-empty returned string as the failure message and an
      // empty one as a pass.
      value = UnquotedPath(value);
      return value.empty() ? std::string("the name is empty") : "";
    },
    "");

// An application with no name stands for the program itself and prints just "popuran-cli"; a named
// command follows it, as "popuran-cli set".
std::string CommandName(const CLI::App& app) {
  const std::string program = kProgramName;
  return app.get_name().empty() ? program : program + " " + app.get_name();
}

// An option as the usage line shows it: its long name, and what it takes.
std::string UsageName(const CLI::Option& option) {
  // Options with no long name fall back to their first short name, which requires such an option
  // to have at least one short name.
  std::string name = option.get_lnames().empty() ? "-" + option.get_snames().front()
                                                 : "--" + option.get_lnames().front();
  // The type name is what the option takes, so "--work-dir" becomes "--work-dir DIR" and a flag
  // stays bare.
  if (!option.get_type_name().empty()) name += " " + option.get_type_name();  // flags have none
  return name;
}

// The command and what it takes, in the order of its definition; options that exclude each
// other are one choice: [--launch | --no-launch].
std::string UsageLine(const CLI::App& app) {
  std::string line = CommandName(app);
  const std::vector<const CLI::Option*> options = app.get_options();
  // Holds the options already printed as part of a choice, so the partner of an exclusion is not
  // printed a second time when the loop reaches it.
  std::set<const CLI::Option*> shown;
  for (const CLI::Option* option : options) {
    // Help is left out of each command's usage line.
    if (option == app.get_help_ptr() || shown.count(option) != 0) continue;
    if (option->get_positional()) {
      const std::string name = option->get_name(true, false);
      // A required argument is shown bare, an optional one in brackets: "INDEX_FILE" but "[DIR]".
      line += option->get_required() ? " " + name : " [" + name + "]";
      continue;
    }
    const std::set<CLI::Option*> excluded = option->get_excludes();
    std::string choice;
    // Walking every option, rather than the excluded set, keeps the choice in definition order;
    // the option itself passes the test because other == option.
    for (const CLI::Option* other : options) {
      const bool excludes = std::any_of(excluded.begin(), excluded.end(),
                                        [other](const CLI::Option* e) { return e == other; });
      if (other != option && !excludes) continue;
      shown.insert(other);
      choice += (choice.empty() ? "" : " | ") + UsageName(*other);
    }
    // Every non-positional option is bracketed; one with no exclusions is a choice of one, as
    // "[-y]" for --yes's short-name-free form would be "[--yes]".
    line += " [" + choice + "]";
  }
  return line;
}

// The left column of the table: "-y, --yes", "--work-dir DIR", "INDEX_FILE".
std::string TableName(const CLI::Option& option) {
  // Positional arguments show their name as defined, such as "INDEX_FILE"; others list short
  // names, then long names, then the type name.
  if (!option.nonpositional()) return option.get_name(true, false);
  std::string names;
  for (const std::string& name : option.get_snames()) names += (names.empty() ? "-" : ", -") + name;
  for (const std::string& name : option.get_lnames()) {
    names += (names.empty() ? "--" : ", --") + name;
  }
  if (!option.get_type_name().empty()) names += " " + option.get_type_name();
  return names;
}

// The text with indent after each of its line breaks.
std::string IndentedLines(const std::string& text, const std::string& indent) {
  // Continuation lines of a multi-line description get the indent so they line up under the second
  // column; the first line gets none because it follows the name.
  std::string indented;
  for (const char c : text) {
    indented += c;
    if (c == '\n') indented += indent;
  }
  return indented;
}

// The arguments, then the options, then --help, each with its help in a second column (and the
// help's further lines below its first).
std::string Table(const CLI::App& app, const std::string& indent) {
  std::vector<const CLI::Option*> rows =
      app.get_options([&](const CLI::Option* option) { return option != app.get_help_ptr(); });
  // Stable, so arguments move ahead of options while each group keeps its definition order; help
  // is appended after both.
  std::stable_partition(rows.begin(), rows.end(),
                        [](const CLI::Option* option) { return !option->nonpositional(); });
  if (app.get_help_ptr() != nullptr) rows.push_back(app.get_help_ptr());
  std::size_t width = 0;
  // The column is as wide as the longest name: with "-y, --yes" (9) and "--work-dir DIR" (14),
  // width is 14, so "-y, --yes" is followed by 7 spaces and every description starts two columns
  // after the widest name.
  for (const CLI::Option* option : rows) width = std::max(width, TableName(*option).size());
  std::string table;
  for (const CLI::Option* option : rows) {
    const std::string name = TableName(*option);
    table += indent + name + std::string(width - name.size() + 2, ' ') +
             IndentedLines(option->get_description(), std::string(indent.size() + width + 2, ' ')) +
             "\n";
  }
  return table;
}

// The usage of every command, and of the program's own options.
std::string ProgramUsage(const CLI::App& program) {
  std::string usage = "usage:\n";
  // One usage line per command, then a line pointing to each command's help, then the program's
  // own options joined with " | ".
  for (const CLI::App* command : program.get_subcommands({})) {
    usage += "  " + UsageLine(*command) + "\n";
  }
  std::string own;
  for (const CLI::Option* option : program.get_options()) {
    own += (own.empty() ? "" : " | ") + UsageName(*option);
  }
  usage += "  " + std::string(kProgramName) + " COMMAND --help\n";
  usage += "  " + std::string(kProgramName) + " " + own + "\n";
  return usage;
}

// The program's help lists every command's usage, then each command's description and table;
// a command's help is its usage, description and table.
class THelpFormatter : public CLI::Formatter {
 public:
  // An application without subcommands is formatted as one command; one with subcommands is the
  // program, which gets every usage line, each command's description and table, and its footer
  // last.
  std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
    const std::vector<const CLI::App*> commands = app->get_subcommands({});
    if (commands.empty()) {
      return "usage: " + UsageLine(*app) + "\n\n" + app->get_description() + "\n\n" +
             Table(*app, "  ");
    }
    std::string help = app->get_description() + "\n\n" + ProgramUsage(*app);
    for (const CLI::App* command : commands) {
      help += "\n" + CommandName(*command) + "\n  " +
              IndentedLines(command->get_description(), "  ") + "\n" + Table(*command, "    ");
    }
    return help + "\n" + app->get_footer();
  }
};

}  // namespace

std::shared_ptr<CLI::App> NewCommandApp() {
  auto app = std::make_shared<CLI::App>();
  // The formatter and the help flag are set before a definition fills the application, so each
  // command parsed through ParseCommand gets the same help layout and the help flag text given
  // here.
  app->formatter(std::make_shared<THelpFormatter>());
  app->set_help_flag("-h,--help", "print this help and exit");
  return app;
}

std::string UsageText(const CLI::App& app) {
  // The program is told apart from a command by having subcommands, and gets every command's usage
  // instead of one line.
  if (!app.get_subcommands({}).empty()) return ProgramUsage(app);
  return "usage: " + UsageLine(app) + "\n(" + CommandName(app) + " --help tells more)\n";
}

std::optional<int> ParseCommandLine(CLI::App& app, const TArguments& args, std::ostream& out,
                                    std::ostream& err) {
  // Help is answered before CLI11 parses, which would answer it by throwing: in the statically
  // linked program the first exception costs more than the rest of the run, as the unwinder
  // sorts every frame description of the program first.
  for (const std::string& arg : args) {
    // Arguments after "--" are plain values, so a file named "-h" there is not taken as a request
    // for help.
    if (arg == "--") break;
    if (arg == "-h" || arg == "--help") {
      out << app.help();
      return kExitOk;
    }
  }
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  // CallForVersion and CallForHelp are derived from CLI::ParseError, so their handlers must come
  // first; placed after it, a help or version request would be reported as a usage error.
  try {
    app.parse(reversed);
  } catch (const CLI::CallForVersion& version) {
    out << version.what() << '\n';
    return kExitOk;
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return kExitOk;
  } catch (const CLI::ParseError& error) {
    // The problem goes on the first line after "popuran-cli: ", then the usage text of this
    // command, or of every command for the program.
    err << kProgramName << ": " << error.what() << '\n' << UsageText(app);
    return kExitUsage;
  }
  return std::nullopt;
}

// Every failure ends with kExitError; a picture error adds the list of accepted picture kinds, and
// a create error on a file in use names that file. Both checks run, so an error of both kinds
// prints both lines.
int ReportFailure(const std::exception& error, std::ostream& err) {
  err << ErrorReportText(error.what()) << '\n';
  if (dynamic_cast<const TPictureError*>(&error) != nullptr) {
    err << kAcceptedPicturesHead << kPictureKindsInFull << '\n';
  }
  if (const auto* create = dynamic_cast<const TCreateError*>(&error); create && create->InUse()) {
    err << "  file " << create->Path() << ": " << kInUseNote << '\n';
  }
  return kExitError;
}

void DefineConvertCommand(CLI::App& app, TConvertOptions& options) {
  app.name("convert");
  app.description(
      "Reads INDEX_FILE (TH2Data.000) and its data file (.001 beside it) and writes 001.BMP,\n"
      "002.BMP, 003.BMP and 000.NAD into the folder B beside COMPANION_EXE.");
  // Definition order here is the order the usage line and the table show the options.
  app.add_flag("-y,--yes", options.Yes, "answer the confirmation with OK");
  CLI::Option* launch =
      app.add_flag("--launch", options.Launch, "start the companion program after a completed run");
  CLI::Option* noLaunch =
      app.add_flag("--no-launch", options.NoLaunch,
                   "do not start it (without either, the question is read from stdin)");
  // CLI11 then refuses a command line giving both flags as a usage error, and UsageLine prints the
  // pair as "[--launch | --no-launch]".
  launch->excludes(noLaunch);
  app.add_option("--work-dir", options.WorkDir,
                 "folder for the intermediate files, made when missing\n"
                 "(default: the program's folder, or a cache folder when it cannot be written\n"
                 "or is a bin folder)")
      ->type_name("DIR")
      ->transform(kPathName);
  // Positional arguments are matched in the order added: INDEX_FILE first, then COMPANION_EXE.
  app.add_option("INDEX_FILE", options.IndexFile, "the archive's index file (TH2Data.000)")
      ->required()
      ->transform(kPathName);
  app.add_option("COMPANION_EXE", options.CompanionExe, "the companion program's executable")
      ->required()
      ->transform(kPathName);
}

void DefineDemoCommand(CLI::App& app, TDemoOptions& options) {
  app.name("demo");
  app.description("Writes a synthetic archive into DIR and converts it.");
  // DIR is optional; when it is not given the field keeps its initial "popuran-demo".
  app.add_option("DIR", options.Dir, "the folder to write into (default: ./popuran-demo)")
      ->transform(kPathName);
}

void DefineNadCommand(CLI::App& app, TNadOptions& options) {
  app.name("nad");
  app.description(std::string("Writes a character file from a picture (") + kPictureKinds +
                  ") as it is: its largest centred\nsquare, scaled to 200x200.");
  app.add_option("PICTURE", options.Picture, "the picture")->required()->transform(kPathName);
  app.add_option("OUT.NAD", options.Output, "the character file to write")
      ->required()
      ->transform(kPathName);
}

void DefineSetCommand(CLI::App& app, TSetOptions& options) {
  app.name("set");
  app.description(
      std::string("Makes a character set from your own pictures (") + kPictureKinds +
      "): 001.BMP, 002.BMP and\n"
      "003.BMP from the three poses, 000.NAD from the character picture, each framed around\n"
      "the figure with its background made the companion's transparent lime. All four are\n"
      "written into OUT_FOLDER (made when missing) together, or none of them.");
  app.add_option("--tolerance", options.Tolerance,
                 "how far a colour may be from the top-left pixel's and still count as\n"
                 "background, in each of red, green and blue: 0 to 255 (default 0; JPEG\n"
                 "pictures need more). Pictures with transparent pixels use those instead.")
      ->type_name("N")
      ->check(CLI::Range(0, kMaxTolerance).description(""));
  app.add_flag("--centre-crop", options.CentreCrop,
               "take the largest square in the middle of each picture, not the square\n"
               "around the figure");
  // The five positionals are matched in this order: POSE1, POSE2, POSE3, CHARACTER, OUT_FOLDER.
  app.add_option("POSE1", options.Pose1, "the picture for 001.BMP")
      ->required()
      ->transform(kPathName);
  app.add_option("POSE2", options.Pose2, "the picture for 002.BMP")
      ->required()
      ->transform(kPathName);
  app.add_option("POSE3", options.Pose3, "the picture for 003.BMP")
      ->required()
      ->transform(kPathName);
  app.add_option("CHARACTER", options.Character, "the picture for 000.NAD")
      ->required()
      ->transform(kPathName);
  app.add_option("OUT_FOLDER", options.Folder, "where the set goes (the companion's B folder)")
      ->required()
      ->transform(kPathName);
}

void DefineInspectCommand(CLI::App& app, TInspectOptions& options) {
  app.name("inspect");
  app.description("Checks a character file; the status is 0 when it is sound.");
  app.add_option("FILE", options.File, "the character file")->required()->transform(kPathName);
  // Extract stays empty only when the option is absent, because kPathName refuses an empty name
  // that is given.
  app.add_option("--extract", options.Extract, "write its picture as a bitmap file")
      ->type_name("OUT.bmp")
      ->transform(kPathName);
}

void DefinePreviewCommand(CLI::App& app, TPreviewOptions& options) {
  app.name("preview");
  app.description("Writes a contact sheet of a character set as a PNG picture.");
  app.add_option("B_FOLDER", options.Folder, "the folder with 001.BMP, 002.BMP, 003.BMP, 000.NAD")
      ->required()
      ->transform(kPathName);
  app.add_option("OUT.png", options.Output, "the PNG file to write")
      ->required()
      ->transform(kPathName);
}

void ReportMissingInput(const std::string& path, std::ostream& err) {
  // DirectoryExists tells a folder apart from a path with nothing behind it, giving two different
  // messages.
  err << kProgramName << ": " << path
      << (DirectoryExists(path) ? ": a folder, not a file\n" : ": no such file\n");
}

void ReportOutputIsAnInput(const std::string& output, const std::string& input, std::ostream& err) {
  err << kProgramName << ": " << output << " is the input " << input
      << " itself; nothing was written\n";
}

bool InputIsMissing(const std::string& path, std::ostream& err) {
  // Anything FileExists does not accept, a folder included, goes to ReportMissingInput.
  if (FileExists(path)) return false;
  ReportMissingInput(path, err);
  return true;
}

bool OutputIsAnInput(const std::string& output, const std::vector<std::string>& inputs,
                     std::ostream& err) {
  for (const std::string& input : inputs) {
    // The first input that SameFile matches is the one reported; the inputs after it are not
    // checked.
    if (SameFile(output, input)) {
      ReportOutputIsAnInput(output, input, err);
      return true;
    }
  }
  return false;
}

}  // namespace popuran::cli
