// popuran-cli as a whole: the command named first runs with the arguments after it; the
// program's own options are its help and its version.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Commands.h"

namespace popuran::cli {

namespace {

constexpr const char* kProgramDescription =
    "popuran-cli — makes character sets for the desktop companion program, from the game archive "
    "or from your own pictures";

// The exit statuses as the help's last lines: "exit status: 0 done; 1 ...", wrapped between
// words.
std::string ExitStatusFooter() {
  const std::string head = "exit status: ";
  constexpr std::size_t kWidth = 96;
  std::vector<std::string> words;
  for (const TExitStatusMeaning& meaning : kExitStatusMeanings) {
    if (!words.empty()) words.back() += ";";
    std::istringstream text(std::to_string(meaning.Status) + " " + meaning.Meaning);
    for (std::string word; text >> word;) words.push_back(word);
  }
  std::string footer;
  std::string line = head;
  for (const std::string& word : words) {
    if (line.size() > head.size() && line.size() + 1 + word.size() > kWidth) {
      footer += line + "\n";
      line = std::string(head.size(), ' ');
    } else if (line.size() > head.size()) {
      line += ' ';
    }
    line += word;
  }
  return footer + line + "\n";
}

std::string VersionText() {
  return std::string(kProgramName) + " " + POPURAN_VERSION;
}

using TRun = int (*)(const TArguments& args, std::istream& in, std::ostream& out,
                     std::ostream& err);

// Where the definitions put what they read when the program's own parse meets a command's
// options; each command parses its arguments again by the same definition when it runs.
struct TAllOptions {
  TConvertOptions Convert;
  TDemoOptions Demo;
  TNadOptions Nad;
  TSetOptions Set;
  TInspectOptions Inspect;
  TPreviewOptions Preview;
};

struct TCommand {
  std::shared_ptr<CLI::App> App;
  TRun Run;
};

template <class TOptions>
TCommand Command(void (*define)(CLI::App&, TOptions&), TOptions& options, TRun run) {
  TCommand command{NewCommandApp(), run};
  define(*command.App, options);
  return command;
}

// The commands in the order the help lists them.
std::vector<TCommand> Commands(TAllOptions& options) {
  return {
      Command(DefineConvertCommand, options.Convert, RunConvertCommand),
      Command(DefineDemoCommand, options.Demo,
              [](const TArguments& a, std::istream&, std::ostream& o, std::ostream& e) {
                return RunDemoCommand(a, o, e);
              }),
      Command(DefineNadCommand, options.Nad,
              [](const TArguments& a, std::istream&, std::ostream& o, std::ostream& e) {
                return RunNadCommand(a, o, e);
              }),
      Command(DefineSetCommand, options.Set,
              [](const TArguments& a, std::istream&, std::ostream& o, std::ostream& e) {
                return RunSetCommand(a, o, e);
              }),
      Command(DefineInspectCommand, options.Inspect,
              [](const TArguments& a, std::istream&, std::ostream& o, std::ostream& e) {
                return RunInspectCommand(a, o, e);
              }),
      Command(DefinePreviewCommand, options.Preview,
              [](const TArguments& a, std::istream&, std::ostream& o, std::ostream& e) {
                return RunPreviewCommand(a, o, e);
              }),
  };
}

// The program's own definition with every command's under it. The definitions keep pointers to
// the options they fill, so the whole stays in one place in memory.
struct TProgram {
  TAllOptions Options;
  std::vector<TCommand> Commands;
  std::shared_ptr<CLI::App> App;
};

std::shared_ptr<TProgram> NewProgram() {
  auto program = std::make_shared<TProgram>();
  program->Commands = Commands(program->Options);
  program->App = NewCommandApp();
  program->App->description(kProgramDescription);
  program->App->footer(ExitStatusFooter());
  program->App->set_version_flag("--version", VersionText(),
                                 "print the program's version and exit");
  for (const TCommand& command : program->Commands) program->App->add_subcommand(command.App);
  return program;
}

}  // namespace

std::shared_ptr<const CLI::App> ProgramDefinition() {
  const std::shared_ptr<TProgram> program = NewProgram();
  return {program, program->App.get()};
}

namespace {

// Windows programs answer "/?" with their help, the program's own or a command's.
TArguments WithHelpAsked(TArguments args) {
  for (std::size_t i = 0; i < args.size() && i < 2; ++i) {
    if (args[i] == "/?") args[i] = "--help";
  }
  return args;
}

}  // namespace

int RunProgram(const TArguments& givenArgs, std::istream& in, std::ostream& out,
               std::ostream& err) {
  const TArguments args = WithHelpAsked(givenArgs);
  const std::shared_ptr<TProgram> definition = NewProgram();
  const std::vector<TCommand>& commands = definition->Commands;
  CLI::App* const program = definition->App.get();

  const auto find = [&](const std::string& name) -> const TCommand* {
    for (const TCommand& command : commands) {
      if (command.App->get_name() == name) return &command;
    }
    return nullptr;
  };
  if (args.empty()) {
    err << kProgramName << ": a command is needed\n" << UsageText(*program);
    return kExitUsage;
  }
  const TArguments rest(args.begin() + 1, args.end());
  if (const TCommand* command = find(args[0])) return command->Run(rest, in, out, err);
  // "help" and "help COMMAND", besides --help.
  if (args[0] == "help") {
    if (rest.empty()) {
      out << program->help();
      return kExitOk;
    }
    if (const TCommand* command = find(rest[0]); command != nullptr && rest.size() == 1) {
      return command->Run({"--help"}, in, out, err);
    }
    err << kProgramName << ": help takes the name of one command\n" << UsageText(*program);
    return kExitUsage;
  }
  // Answered here rather than by CLI11, which throws to answer it; see ParseCommandLine.
  if (args.size() == 1 && args[0] == "--version") {
    out << VersionText() << '\n';
    return kExitOk;
  }
  if (args[0].empty() || args[0][0] != '-') {
    err << kProgramName << ": unknown command " << args[0] << '\n' << UsageText(*program);
    return kExitUsage;
  }
  if (const std::optional<int> status = ParseCommandLine(*program, args, out, err)) return *status;
  err << kProgramName << ": a command is needed\n" << UsageText(*program);
  return kExitUsage;
}

}  // namespace popuran::cli
