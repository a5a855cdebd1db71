#include <algorithm>
#include <iostream>

#include "charfile/NadFile.h"
#include "charfile/NadInspect.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "platform/Error.h"
#include "platform/Stream.h"

namespace popuran::cli {

namespace {

void PrintReport(const TNadInspection& report, std::ostream& out) {
  out << "size: " << report.Size << '\n';

  // A file that begins otherwise is no character file; the caller says only that.
  out << "magic: " << (report.Magic == TNadPart::Matches ? kNadMagic : "missing") << '\n';

  out << "header: ";
  switch (report.Header) {
    case TNadPart::Matches:
      out << "matches\n";
      break;
    case TNadPart::Differs:
      out << "differs at byte " << report.HeaderDiffersAt << '\n';
      break;
    case TNadPart::Missing:
      out << "missing\n";
      break;
  }

  out << "tail: ";
  switch (report.Tail) {
    case TNadPart::Matches:
      out << "matches\n";
      break;
    case TNadPart::Differs:
      out << "differs at byte " << report.TailDiffersAt << '\n';
      break;
    case TNadPart::Missing:
      out << "missing\n";
      break;
  }

  out << "picture: ";
  if (report.HasInfoHeader) {
    out << report.Width << 'x' << report.Height << ", " << report.BitCount << " bits, "
        << report.ClrUsed << " colour-table entries";
    if (report.Picture == TNadPart::Differs) out << " (" << report.PictureField << " differs)";
    out << '\n';
  } else {
    out << "missing\n";
  }

  out << "colours used: ";
  if (report.HasPixels) {
    out << report.HighestIndexPlusOne << " (" << report.DistinctIndices << " distinct, palette of "
        << report.PaletteEntries << " entries)\n";
  } else {
    out << "unknown\n";
  }
}

}  // namespace

int RunInspectCommand(const TArguments& args, std::ostream& out, std::ostream& err) {
  TInspectOptions options;
  if (const auto status = ParseCommand(DefineInspectCommand, options, args, out, err)) {
    return *status;
  }
  const std::string& file = options.File;
  const std::string& extract = options.Extract;
  if (InputIsMissing(file, err)) return kExitUsage;
  if (!extract.empty() && OutputIsAnInput(extract, {file}, err)) return kExitUsage;

  try {
    // A character file has a fixed length; of a longer file only that much is read.
    TFileStream stream(file);
    const std::uint64_t fileSize = stream.Size();
    std::vector<std::uint8_t> bytes(
        static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kNadFileSize)));
    stream.ReadBuffer(bytes.data(), bytes.size());
    const TNadInspection report = InspectNad(bytes, fileSize);
    // Of a file of another kind, such as a bitmap, the fields below would be noise.
    if (report.Magic == TNadPart::Differs) {
      err << file << ": not a character file (no " << kNadMagic << " magic)\n";
      return kExitError;
    }
    PrintReport(report, out);
    if (!extract.empty()) {
      // The picture can be taken out of a file that is damaged elsewhere.
      if (report.Picture == TNadPart::Matches && report.HasPixels) {
        ExtractNadPicture(bytes).SaveToFile(extract);
        out << "extracted: " << extract << '\n';
      } else {
        out << "extracted: nothing, the picture is damaged or incomplete\n";
      }
    }
    if (!report.Sound()) {
      err << file << ": " << report.Verdict << '\n';
      return kExitError;
    }
    return kExitOk;
  } catch (const std::exception& error) {
    err << ErrorReportText(error.what()) << '\n';
    return kExitError;
  }
}

}  // namespace popuran::cli
