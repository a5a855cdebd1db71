/*
 * Writes a demo archive into the given folder and creates its work folder. It then runs the
 * convert command on the archive with every question answered by options, and lists the
 * intermediate and output files of each character recipe. When the build has the PNG writer, it
 * finishes by writing a preview of the outputs. The first step that fails decides the exit status.
 */
#include <iostream>
#include <sstream>

#include "app/ConversionRun.h"
#include "archive/Bm2.h"
#include "charfile/NadFile.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "demo/DemoArchive.h"
#include "platform/Error.h"
#include "platform/Paths.h"

namespace popuran::cli {

int RunDemoCommand(const TArguments& args, std::ostream& out, std::ostream& err) {
  TDemoOptions options;
  if (const auto status = ParseCommand(DefineDemoCommand, options, args, out, err)) {
    return *status;
  }
  const std::string dir = AbsolutePath(options.Dir);
  demo::TDemoPaths paths;
  try {
    paths = demo::WriteDemoArchive(dir);
  } catch (const std::exception& error) {
    // A failure here stops the demo before any folder or conversion is made.
    err << ErrorReportText(error.what()) << '\n';
    return kExitError;
  }
  const std::string workDir = JoinPath(dir, "work");
  ForceDirectories(workDir);
  out << "archive: " << paths.indexFile << '\n'
      << "archive: " << paths.dataFile << '\n'
      << "companion: " << paths.companionExe << '\n';

  // The questions are answered by --yes and --no-launch, so nothing should be read from in. If a
  // read did happen, it would meet the end of input, and that counts as no.
  std::istringstream noInput;
  const int status = RunConvertCommand(
      {"--yes", "--no-launch", "--work-dir", workDir, paths.indexFile, paths.companionExe}, noInput,
      out, err);
  if (status != kExitOk) return status;

  for (const ImageRecipe& recipe : CharacterRecipes()) {
    out << "intermediate: " << IntermediatePath(workDir, recipe.EntryName) << '\n';
  }
  const std::string outDir = OutputDirFor(paths.companionExe);
  for (const ImageRecipe& recipe : CharacterRecipes()) {
    out << "output: " << outDir << recipe.OutputName << '\n';
  }
  if (!kPreviewAvailable) {
    out << "preview: " << kPreviewUnavailableText << '\n';
    return kExitOk;
  }
  const std::string preview = JoinPath(dir, "preview.png");
  std::ostringstream previewOut;
  // The preview's own stdout is caught in previewOut, so only the single "preview:" line below
  // appears. Its errors still go to err.
  const int previewStatus = RunPreviewCommand({outDir, preview}, previewOut, err);
  if (previewStatus != kExitOk) return previewStatus;
  out << "preview: " << preview << '\n';
  return kExitOk;
}

}  // namespace popuran::cli
