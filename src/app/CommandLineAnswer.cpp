/*
 * Answers a command line that holds exactly one argument asking for the version or the help
 * (either -h or --help) by returning the text to print. Any other argument, and any count other
 * than one, gives nothing, so the window opens.
 */
#include "app/CommandLineAnswer.h"

namespace popuran {

namespace {
std::string HelpText() {
  return std::string("usage: ") + kWindowProgramName +
         " [--help | --version]\n"
         "\n"
         "Opens the window that makes a character set for the desktop companion program from\n"
         "the game archive. popuran-cli does the same from the command line.\n"
         "\n"
         "  -h, --help  print this help and exit\n"
         "  --version   print the program's version and exit\n";
}
}  // namespace

std::optional<std::string> CommandLineAnswer(const std::vector<std::string>& args) {
  if (args.size() != 1) return std::nullopt;
  if (args[0] == "--version") return std::string(kWindowProgramName) + " " + POPURAN_VERSION + "\n";
  if (args[0] == "--help" || args[0] == "-h") return HelpText();
  return std::nullopt;
}

}  // namespace popuran
