// Where the window program's answer to --help or --version goes. A window program has no console
// of its own: output that was redirected to a file or a pipe gets the text there; started from a
// console, the program writes into that console; started from Explorer, a message box shows it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "win32/Dialogs.h"
#include "win32/Win32.h"

namespace popuran::win32 {

// A handle that is closed with its owner.
struct THandleCloser {
  void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using TOwnedHandle = std::unique_ptr<void, THandleCloser>;

struct TAnswerChannels {
  // The standard output the program was given: a file, a pipe or a console when the caller
  // set one, else nothing.
  HANDLE StandardOutput = nullptr;
  // Attaches to the console of the process that started the program and returns its output;
  // nothing when that process has no console.
  std::function<TOwnedHandle()> ParentConsole;
  TMessageBoxFunction MessageBox;
};

// The standard output, the parent's console and the system's message box.
TAnswerChannels SystemAnswerChannels();

// Shows text (UTF-8, lines ending in "\n") on the first channel that takes it: the standard
// output (a console gets UTF-16 through WriteConsoleW, which leaves the console's code page
// alone; a file or pipe gets the UTF-8 bytes as they are, as from popuran-cli.exe), the parent's
// console, or a message box. A channel that fails to write (a console handle the program was handed
// but is not attached to, a pipe whose reader has gone) passes the text on to the next.
void ShowCommandLineAnswer(const std::string& text, const TAnswerChannels& channels);

}  // namespace popuran::win32
