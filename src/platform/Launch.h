// Starting the companion program after a completed run.
#pragma once

#include <string>

namespace popuran {

// Starts the program detached, without arguments, with its own folder as the working folder,
// as the desktop starts a program from its icon: a program that reads its files relative to the
// working folder finds them. Elsewhere than on Windows, a Windows executable (a file that begins
// with "MZ") is started through wine when wine is on PATH. False when it could not be started.
bool StartProgram(const std::string& executablePath);

// The full path of a program found on PATH, or "".
std::string FindOnPath(const std::string& name);

}  // namespace popuran
