// popuran-cli preview: the pictures of a character set side by side in one PNG picture.
#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "charfile/NadFile.h"
#include "charfile/NadInspect.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/PreviewPng.h"
#include "imaging/ImageRecipe.h"
#include "platform/Bitmap.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/Stream.h"

namespace popuran::cli {

namespace {

constexpr std::int64_t kGap = 8;
constexpr std::uint8_t kBackground = 128;  // mid grey: neither white nor lime nor black

// A failure that names its own text; it ends the command like the system's errors.
class TPreviewError : public TError {
 public:
  using TError::TError;
};

// The picture inside a character file; the extraction checks its layout against the file.
TBitmap LoadNadPicture(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "NANI", 4) != 0) {
    throw TPreviewError("not a character file");
  }
  return ExtractNadPicture(bytes);
}

TBitmap LoadPicture(const std::string& path) {
  TBitmap picture;
  picture.LoadFromFile(path);
  return picture;
}

// The folder followed by a separator, for the names of the set's files.
std::string FolderPrefix(const std::string& folder) {
  return folder.back() == PathSeparator() ? folder : folder + PathSeparator();
}

// The pictures of one sheet, as 24-bit pictures in the order they are shown. A failure names
// the file it came from.
std::vector<TBitmap> LoadCharacterSet(const std::string& folder) {
  const std::string prefix = FolderPrefix(folder);
  std::vector<TBitmap> pictures;
  for (const ImageRecipe& recipe : CharacterRecipes()) {
    const std::string path = prefix + recipe.OutputName;
    try {
      pictures.push_back(recipe.CharacterFile ? LoadNadPicture(path) : LoadPicture(path));
    } catch (const TOpenError&) {
      throw;  // its text names the file already
    } catch (const std::exception& error) {
      throw TPreviewError(path + ": " + error.what());
    }
    pictures.back().SetPixelFormat(TPixelFormat::pf24bit);
  }
  return pictures;
}

// The sheet: the pictures in a row at their own sizes, top-aligned, with a gap around each.
TSheet ComposeSheet(const std::vector<TBitmap>& pictures) {
  // Each side is at most 65535, so these sums are far inside 32 bits.
  std::int64_t width = kGap;
  std::int64_t tallest = 0;
  for (const TBitmap& picture : pictures) {
    width += picture.Width() + kGap;
    tallest = std::max<std::int64_t>(tallest, picture.Height());
  }
  TSheet sheet;
  sheet.Width = static_cast<std::uint32_t>(width);
  sheet.Height = static_cast<std::uint32_t>(tallest + 2 * kGap);
  const std::size_t stride = std::size_t{sheet.Width} * 3;
  sheet.Rgb.assign(stride * sheet.Height, kBackground);
  std::size_t left = kGap;
  for (const TBitmap& picture : pictures) {
    for (std::int32_t y = 0; y < picture.Height(); ++y) {
      const std::uint8_t* in = picture.ScanLine(y);
      std::uint8_t* out =
          sheet.Rgb.data() + (kGap + static_cast<std::size_t>(y)) * stride + 3 * left;
      for (std::int32_t x = 0; x < picture.Width(); ++x, in += 3, out += 3) {
        out[0] = in[2];  // the pictures hold blue, green, red
        out[1] = in[1];
        out[2] = in[0];
      }
    }
    left += static_cast<std::size_t>(picture.Width()) + kGap;
  }
  return sheet;
}

}  // namespace

int RunPreviewCommand(const TArguments& args, std::ostream& out, std::ostream& err) {
  TPreviewOptions options;
  if (const auto status = ParseCommand(DefinePreviewCommand, options, args, out, err)) {
    return *status;
  }
  if (!DirectoryExists(options.Folder)) {
    err << kProgramName << ": " << options.Folder << ": no such folder\n";
    return kExitUsage;
  }
  std::vector<std::string> inputs;
  for (const ImageRecipe& recipe : CharacterRecipes()) {
    inputs.push_back(FolderPrefix(options.Folder) + recipe.OutputName);
    if (InputIsMissing(inputs.back(), err)) return kExitUsage;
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
