// The commands of popuran-cli. Each takes the arguments after its own name and returns the
// process's exit status.
#pragma once

#include <exception>
#include <iosfwd>
#include <string>
#include <vector>

namespace popuran::cli {

using TArguments = std::vector<std::string>;

// Exit statuses shared by the commands.
inline constexpr int kExitOk = 0;
inline constexpr int kExitNotPack = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitCancelled = 3;
inline constexpr int kExitError = 4;
inline constexpr int kExitIncomplete = 5;  // the archive lacked some of the character's pictures

// What each exit status means, in the order of the statuses. The program's help and its manual
// page list them from here.
struct TExitStatusMeaning {
  int Status;
  const char* Meaning;
};
inline constexpr TExitStatusMeaning kExitStatusMeanings[] = {
    {kExitOk, "done (inspect: the file is sound), or help or version shown"},
    {kExitNotPack, "the index is not a PACK archive"},
    {kExitUsage, "usage error, a path not found or an output that is an input"},
    {kExitCancelled, "cancelled at the confirmation"},
    {kExitError, "an error ended the run (inspect: the file is not sound)"},
    {kExitIncomplete, "the archive lacked some of the character's pictures (nothing was written)"},
};

// The preview needs the PNG writer, which a build may leave out; the preview command and the
// demo then only say so.
#ifdef POPURAN_NO_PNG
inline constexpr bool kPreviewAvailable = false;
#else
inline constexpr bool kPreviewAvailable = true;
#endif
inline constexpr const char* kPreviewUnavailableText =
    "the preview is not in this build (it was built without libpng)";

// When the output names the same file as one of the inputs (a hard link or another spelling
// included), says so on err and returns true: writing it would destroy the input.
bool OutputIsAnInput(const std::string& output, const std::vector<std::string>& inputs,
                     std::ostream& err);

// What a picture error adds on a line of its own, before the pictures that can be read.
inline constexpr const char* kAcceptedPicturesHead = "  accepted: ";

// What a detail line adds about a file that another program holds open.
inline constexpr const char* kInUseNote = "in use by another program";

// Reports an error that ended a command on err, with the pictures that can be read after a
// picture that could not be, or the file that another program holds, and returns kExitError.
int ReportFailure(const std::exception& error, std::ostream& err);

// The whole program: args are the arguments after its name, the first of them the command.
int RunProgram(const TArguments& args, std::istream& in, std::ostream& out, std::ostream& err);

int RunConvertCommand(const TArguments& args, std::istream& in, std::ostream& out,
                      std::ostream& err);
int RunDemoCommand(const TArguments& args, std::ostream& out, std::ostream& err);
int RunNadCommand(const TArguments& args, std::ostream& out, std::ostream& err);
int RunSetCommand(const TArguments& args, std::ostream& out, std::ostream& err);
int RunInspectCommand(const TArguments& args, std::ostream& out, std::ostream& err);
int RunPreviewCommand(const TArguments& args, std::ostream& out, std::ostream& err);

}  // namespace popuran::cli
