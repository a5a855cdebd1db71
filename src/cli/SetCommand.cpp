/*
 * Runs the set command: parses the options into a request for MakeSet, then turns the result's
 * outcome into a line of output and an exit status.
 */
#include <iostream>

#include "app/SetRun.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"

namespace popuran::cli {

int RunSetCommand(const TArguments& args, std::ostream& out, std::ostream& err) {
  TSetOptions options;
  if (const auto status = ParseCommand(DefineSetCommand, options, args, out, err)) return *status;
  const TSetRequest request{
      {options.Pose1, options.Pose2, options.Pose3, options.Character},
      {options.Tolerance, options.CentreCrop ? TFraming::CentreSquare : TFraming::Figure},
      options.Folder};
  const TSetResult result = MakeSet(request);
  switch (result.Outcome) {
    case TSetOutcome::Written:
      out << "wrote";
      for (const TSetFile& file : kSetFiles) out << ' ' << file.Name;
      out << " into " << options.Folder << '\n';
      return kExitOk;
    case TSetOutcome::InputMissing:
    // A folder given as an input is reported like a missing input.
    case TSetOutcome::InputIsAFolder:
      ReportMissingInput(result.Path, err);
      return kExitUsage;
    case TSetOutcome::OutputIsAnInput:
      ReportOutputIsAnInput(result.Path, result.Input, err);
      return kExitUsage;
    case TSetOutcome::Failed:
      try {
        // The failure comes as a stored exception; rethrowing it lets ReportFailure read its
        // message and pick the status.
        std::rethrow_exception(result.Error);
      } catch (const std::exception& error) {
        return ReportFailure(error, err);
      }
  }
  // Reached only if Outcome holds a value the switch does not list.
  return kExitError;
}

}  // namespace popuran::cli
