/*
 * Gives Console.h its POSIX behaviour: arguments come from argv unchanged, and the console needs
 * no preparation or waiting.
 */
#include <unistd.h>

#include "platform/Console.h"

namespace popuran {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  if (argc < 1) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

void PrepareConsole() {}

bool StandardInputIsTerminal() {
  return ::isatty(STDIN_FILENO) != 0;
}

bool ConsoleClosesWithProgram() {
  return false;
}

void WaitForKeyPress() {}

}  // namespace popuran
