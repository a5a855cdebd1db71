// popuran-cli as a whole: the command named first runs with the arguments after it; the
// program's own options are its help and its version.
#include <CLI/CLI.hpp>
#include <iostream>

#include "cli/CommandLine.h"
#include "cli/Commands.h"

namespace popuran::cli {

namespace {

constexpr const char* kProgramDescription =
    "popuran-cli — makes character sets for the desktop companion program, from the game archive "
    "or from your own pictures";

constexpr const char* kExitStatuses =
    "exit status: 0 done; 1 the index is not a PACK archive; 2 usage error, a path not found or\n"
    "             an output that is an input; 3 cancelled at the confirmation; 4 an error ended\n"
    "             the run (inspect: the file is not sound); 5 the archive lacked some of the\n"
    "             character's pictures (nothing was written)\n";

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

}  // namespace

int RunProgram(const TArguments& args, std::istream& in, std::ostream& out, std::ostream& err) {
  TAllOptions options;
  const std::vector<TCommand> commands = Commands(options);
  const std::shared_ptr<CLI::App> program = NewCommandApp();
  program->description(kProgramDescription);
  program->footer(kExitStatuses);
  program->set_version_flag("--version", std::string(kProgramName) + " " + POPURAN_VERSION,
                            "print the program's version and exit");
  for (const TCommand& command : commands) program->add_subcommand(command.App);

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
  if (args[0].empty() || args[0][0] != '-') {
    err << kProgramName << ": unknown command " << args[0] << '\n' << UsageText(*program);
    return kExitUsage;
  }
  if (const std::optional<int> status = ParseCommandLine(*program, args, out, err)) return *status;
  err << kProgramName << ": a command is needed\n" << UsageText(*program);
  return kExitUsage;
}

}  // namespace popuran::cli
