/*
 * Runs the convert command from the command line. It parses the options, then builds a console
 * interface that takes its answers from --yes, --launch and --no-launch, or else from lines read
 * from in. It hands that interface to a TConversionRun, and turns the run's outcome into the exit
 * status, adding a line on err that names the file involved. Any exception becomes kExitError,
 * with the run's current entry and file.
 */
#include <iostream>
#include <optional>

#include "app/ConversionRun.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/ConsoleUi.h"
#include "platform/Error.h"
#include "platform/Paths.h"

namespace popuran::cli {

namespace {
std::string JoinNames(const std::vector<std::string>& names) {
  std::string joined;
  // The separator goes in only once something has been joined. For example, {"a", "b"} gives "a,
  // b", and an empty list gives "".
  for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
  return joined;
}

}  // namespace

int RunConvertCommand(const TArguments& args, std::istream& in, std::ostream& out,
                      std::ostream& err) {
  TConvertOptions options;
  // A status from parsing, such as for help or a usage error, ends the command here. Otherwise the
  // options are filled in.
  if (const auto status = ParseCommand(DefineConvertCommand, options, args, out, err)) {
    return *status;
  }
  std::optional<bool> launch;
  // With neither flag, launch stays empty and the companion question is read from in. With either
  // flag, it holds Launch, so --no-launch alone gives false, and both flags give true.
  if (options.Launch || options.NoLaunch) launch = options.Launch;
  const std::string workDir =
      AbsolutePath(options.WorkDir.empty() ? DefaultToolDir() : options.WorkDir);

  TConsoleUi ui(options.IndexFile, options.CompanionExe, in, out, err);
  ui.SetConfirm(options.Yes);
  ui.SetLaunch(launch);
  // Like the folder B, the work folder is made once the run goes ahead, not before a cancel.
  ui.SetOnConfirmed([&workDir] { ForceDirectories(workDir); });
  TConversionRun run(workDir);
  run.PrepareCharacterFile();
  // Each message keeps the tool's own text alone on its line; the line after it tells where.
  try {
    // An outcome that is not one of these cases leaves the switch and ends as kExitError below.
    switch (run.Run(ui)) {
      case TRunOutcome::Completed:
        return kExitOk;
      case TRunOutcome::NotPackArchive:
        err << "  index: " << run.IndexFile() << '\n';
        return kExitNotPack;
      case TRunOutcome::Incomplete:
        err << "  missing entries: " << JoinNames(run.MissingEntries()) << " (index "
            << run.IndexFile() << ")\n";
        return kExitIncomplete;
      case TRunOutcome::Cancelled:
        return kExitCancelled;
      case TRunOutcome::IndexNotFound:
        err << "  looked for: " << run.IndexFile() << '\n';
        return kExitUsage;
      case TRunOutcome::DataNotFound:
        err << "  looked for: " << run.DataFile() << '\n';
        return kExitUsage;
      case TRunOutcome::ExecutableNotFound:
        // DestText is the companion path given on the command line.
        err << "  looked for: " << ui.DestText() << '\n';
        return kExitUsage;
    }
  } catch (const std::exception& error) {
    ShowErrorReport(ui, error.what());
    const TRunPlace& place = run.Place();
    err << "  ";
    // This gives, for example, "  entry E, file F". The entry part is left out while the run has
    // none.
    if (!place.Entry.empty()) err << "entry " << place.Entry << ", ";
    err << "file " << place.File;
    // Only a TCreateError that reports InUse adds the note.
    if (const auto* create = dynamic_cast<const TCreateError*>(&error); create && create->InUse()) {
      err << " (" << kInUseNote << ")";
    }
    err << '\n';
  }
  return kExitError;
}

}  // namespace popuran::cli
