// popuran-cli: the character set conversion from the command line.
#include <iostream>

// After a standard header, which tells whether the C library is glibc.
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "cli/Commands.h"
#include "platform/Console.h"

namespace {

// A run makes and drops pictures of a few hundred kilobytes one after another. By default glibc
// maps each such block afresh and unmaps it when it is freed, so every picture pays for new
// zeroed pages from the system; that costs more than the work on the picture itself. Served
// from the heap, and the heap kept when it shrinks, the next picture reuses the pages of the
// last one. Blocks from 4 MiB up are still mapped and returned as before.
void KeepPictureMemoryForReuse() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, 8 << 20);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  using namespace popuran::cli;
  KeepPictureMemoryForReuse();
  popuran::PrepareConsole();
  const TArguments args = popuran::ProgramArguments(argc, argv);
  // Opened from the desktop, the program gets a console of its own that closes as soon as it
  // ends; its usage stays on the screen until it has been read.
  const bool ownConsole = args.empty() && popuran::ConsoleClosesWithProgram();
  const int status = RunProgram(args, std::cin, std::cout, std::cerr);
  if (ownConsole) {
    std::cerr << "\nPress any key to close this window." << std::flush;
    popuran::WaitForKeyPress();
  }
  return status;
}
