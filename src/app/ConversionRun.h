// The conversion run: the checks and questions around a run, and the driver that walks the
// archive and hands each wanted entry to the decoder and its recipe. It knows no window
// toolkit; it talks to the user through TUserInterface.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/UserInterface.h"
#include "archive/Pack.h"
#include "charfile/NadFile.h"
#include "imaging/ImageRecipe.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"

namespace popuran {

// How a run ended, when no error ended it.
enum class TRunOutcome {
  Completed,       // the archive was walked to its end and the whole set written
  NotPackArchive,  // the index does not begin with "PACK"
  Incomplete,      // the archive lacked at least one of the four pictures; nothing was written
  IndexNotFound,
  DataNotFound,
  ExecutableNotFound,
  Cancelled,  // the confirmation was not answered with OK
};

// How a walk of the archive ended, when no error ended it.
enum class TWalkOutcome {
  Completed,       // the index is a PACK archive, walked to its end, that held all four pictures
  NotPackArchive,  // the index does not begin with "PACK"
  Incomplete,      // one of the pictures was missing
};

struct TRunPlace {
  std::string Entry;  // empty outside an entry
  std::string File;
};

class TConversionRun {
 public:
  // toolDir is the folder of the intermediate files.
  explicit TConversionRun(std::string toolDir);

  // Fills the character file's header and tail images; the window's creation calls it.
  void PrepareCharacterFile();

  // What the run button does: checks, confirmation, output folder, MakeCharacter and the
  // outcome's message. Errors raised while the archive is walked are not caught here; they leave
  // with every stream and picture of the run released (see ShowErrorReport).
  TRunOutcome Run(TUserInterface& ui);

  // Walks the archive and writes the character set. The four output files replace the earlier
  // set together, and only after a walk that made all of them; any other ending leaves the
  // output folder as it was.
  TWalkOutcome MakeCharacter();

  // The entries the last walk did not meet, in the order of the recipes.
  const std::vector<std::string>& MissingEntries() const { return FMissingEntries; }
  // Where the last walk was when it ended: the entry it was handling and the file it was reading
  // or writing, to tell the user where an error happened.
  const TRunPlace& Place() const { return FPlace; }

  const std::string& IndexFile() const { return FIndexFile; }
  const std::string& DataFile() const { return FDataFile; }
  const std::string& OutDir() const { return FOutDir; }
  const std::string& ToolDir() const { return FToolDir; }

 private:
  std::string ConvertBm2ToBmp(const PackEntry& entry);
  void ApplyRecipe(const ImageRecipe& recipe, const std::string& intermediatePath);
  void WriteNadFile(const TBitmap& thumbnail, const std::string& path);

  std::unique_ptr<TFileStream> FIndexStream;
  std::unique_ptr<TFileStream> FDataStream;
  std::string FIndexFile;
  std::string FDataFile;
  std::string FOutDir;
  TNadHeader FNadHeader{};
  TNadTail FNadTail{};
  std::string FToolDir;
  TStagedSet FOutputs;  // the set being made, while MakeCharacter runs
  std::vector<std::string> FMissingEntries;
  TRunPlace FPlace;
};

// The output folder for an executable: its folder, then "B" between two separators. A relative
// path is made absolute first, so a bare file name does not lead to the root folder.
std::string OutputDirFor(const std::string& executablePath);

// The confirmation's text, put together from its two pieces.
std::string ConfirmationText();

// The application's report of an error that left a handler: the text with the "." rule, told as
// the error report.
void ShowErrorReport(TUserInterface& ui, const std::string& errorText);

// Runs an event handler as the application runs each of them: an error that leaves it is shown
// as the error report, and the window stays open. False when an error was reported.
bool CallHandler(TUserInterface& ui, const std::function<void()>& handler);

}  // namespace popuran
