// The command line and the console of a command-line program.
#pragma once

#include <string>
#include <vector>

namespace popuran {

// The program's arguments after its own name, as UTF-8. On Windows they come from the wide
// command line, so names outside the ANSI code page arrive intact; argc and argv serve
// elsewhere.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Makes std::cout, std::cerr and std::cin carry the program's UTF-8 text unchanged until the
// program exits: on Windows a console shows and gives it through its wide functions, leaving
// its code pages as they are for the programs after this one, and pipes and files get the
// bytes as they are. Nothing to do elsewhere.
void PrepareConsole();

// Whether standard input is a terminal, which shows what is typed as it is typed.
bool StandardInputIsTerminal();

// Whether the program's console goes away when the program ends: on Windows, a console program
// started on its own (opened from the desktop) is the only program in its console. Never
// elsewhere.
bool ConsoleClosesWithProgram();

// Waits until a key is pressed in the program's console.
void WaitForKeyPress();

}  // namespace popuran
