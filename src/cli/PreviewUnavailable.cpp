// popuran-cli preview in a build without libpng: it reads its arguments like the full command,
// then says that it cannot write the picture.
#include <ostream>

#include "cli/CommandLine.h"
#include "cli/Commands.h"

namespace popuran::cli {

int RunPreviewCommand(const TArguments& args, std::ostream& out, std::ostream& err) {
  TPreviewOptions options;
  if (const auto status = ParseCommand(DefinePreviewCommand, options, args, out, err)) {
    return *status;
  }
  err << kProgramName << ": " << kPreviewUnavailableText << '\n';
  return kExitUsage;
}

}  // namespace popuran::cli
