// popuran-cli preview: the pictures of a character set side by side in one PNG picture.
#include <ostream>
#include <string>
#include <vector>

#include "app/ContactSheet.h"
#include "app/SetRun.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/PreviewPng.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/Stream.h"

namespace popuran::cli {

int RunPreviewCommand(const TArguments& args, std::ostream& out, std::ostream& err) {
  TPreviewOptions options;
  if (const auto status = ParseCommand(DefinePreviewCommand, options, args, out, err)) {
    return *status;
  }
  if (!DirectoryExists(options.Folder)) {
    err << kProgramName << ": " << options.Folder << ": no such folder\n";
    return kExitUsage;
  }
  const auto files = SetOutputPaths(options.Folder);
  const std::vector<std::string> inputs(files.begin(), files.end());
  for (const std::string& input : inputs) {
    if (InputIsMissing(input, err)) return kExitUsage;
  }
  if (OutputIsAnInput(options.Output, inputs, err)) return kExitUsage;
  try {
    const std::vector<std::uint8_t> png =
        EncodeSheetPng(ComposeSheet(LoadCharacterSet(options.Folder)));
    // Written in one piece through a temporary file, so a failure leaves no partial picture.
    WriteWholeFile(options.Output, png);
  } catch (const std::exception& error) {
    err << "popuran-cli preview: " << ErrorReportText(error.what()) << '\n';
    return kExitError;
  }
  out << "preview: " << options.Output << '\n';
  return kExitOk;
}

}  // namespace popuran::cli
