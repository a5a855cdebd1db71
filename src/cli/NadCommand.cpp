/*
 * Turns a picture into a character file. It checks that the picture exists and that the output is
 * not the picture itself. It then scales the picture to kNadSide, builds the file's bytes from the
 * scaled picture and a freshly set-up header and tail, and writes them all at once.
 */
#include <iostream>

#include "charfile/NadFile.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "imaging/Keying.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"

namespace popuran::cli {

int RunNadCommand(const TArguments& args, std::ostream& out, std::ostream& err) {
  TNadOptions options;
  if (const auto status = ParseCommand(DefineNadCommand, options, args, out, err)) return *status;
  const std::string& picturePath = options.Picture;
  const std::string& outPath = options.Output;
  if (InputIsMissing(picturePath, err)) return kExitUsage;
  // Writing to a file that is the picture, even by another spelling, would destroy the input.
  if (OutputIsAnInput(outPath, {picturePath}, err)) return kExitUsage;
  try {
    const TBitmap thumbnail = ScalePicture(picturePath, kNadSide);
    TNadHeader header;
    TNadTail tail;
    SetUpNadHeader(header, tail);
    const std::vector<std::uint8_t> bytes = BuildNadImage(thumbnail, header, tail);
    WriteWholeFile(outPath, bytes);
    out << "wrote " << outPath << " (" << bytes.size() << " bytes)\n";
    return kExitOk;
  } catch (const std::exception& error) {
    // ReportFailure prints the error, along with the accepted picture kinds or the in-use note
    // where they apply, and returns kExitError.
    return ReportFailure(error, err);
  }
}

}  // namespace popuran::cli
