#include <ostream>

#include "cli/Commands.h"
#include "platform/Paths.h"

namespace popuran::cli {

bool OutputIsAnInput(const std::string& output, const std::vector<std::string>& inputs,
                     std::ostream& err) {
  for (const std::string& input : inputs) {
    if (SameFile(output, input)) {
      err << "popuran-cli: " << output << " is the input " << input
          << " itself; nothing was written\n";
      return true;
    }
  }
  return false;
}

}  // namespace popuran::cli
