// popuran-cli-manual: writes popuran-cli's manual page, made from its command-line definition.
// Run by the build; not installed.
//
//   popuran-cli-manual DATE OUT.1
#include <fstream>
#include <iostream>

#include "cli/CommandLine.h"
#include "cli/ManualPage.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: popuran-cli-manual DATE OUT.1\n";
    return 2;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << popuran::cli::ManualPage(*popuran::cli::ProgramDefinition(), argv[1]);
  out.close();
  if (!out) {
    std::cerr << "popuran-cli-manual: cannot write " << argv[2] << '\n';
    return 1;
  }
  return 0;
}
