// What the window program's command line may ask without opening the window: its help and its
// version. Both windows (Qt and Win32) answer the same texts.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace popuran {

// The window program's name, as its help and version give it.
inline constexpr const char* kWindowProgramName = "popuran";

// The answer to a command line (the arguments after the program's name) that asks for the
// program's help or version, to be shown instead of opening the window; lines end in "\n".
// Nothing for any other command line: the window opens, and a toolkit takes the options it
// knows, such as Qt's -display.
std::optional<std::string> CommandLineAnswer(const std::vector<std::string>& args);

}  // namespace popuran
