/*
 * Runs one conversion from the game archive to a character set for the companion program, and
 * supplies the message looks, the confirmation text and the error reporting that the user
 * interface uses. Run checks in turn that the index file, the data file beside it and the
 * companion's executable exist, asks for confirmation, and then walks the archive. MakeCharacter
 * reads the pack header and each index entry, converts every entry that has a recipe to an
 * intermediate picture, applies the recipe and stages the result. It commits the staged files to
 * the B folder beside the executable only when the entry for every recipe was found. FPlace is
 * updated before each step, so that when an error escapes it names the entry and the file being
 * worked on. PrepareCharacterFile fills the header and tail that each character file written later
 * is built from.
 */
#include "app/ConversionRun.h"

#include <algorithm>

#include "app/Messages.h"
#include "archive/Bm2.h"
#include "platform/Error.h"
#include "platform/Paths.h"

namespace popuran {

// The result ends in a separator, so ApplyRecipe can append an output name to FOutDir directly.
std::string OutputDirFor(const std::string& executablePath) {
  const char separator = PathSeparator();
  return ExtractFileDir(AbsolutePath(executablePath)) + separator + "B" + separator;
}

std::string ConfirmationText() {
  return std::string(kConfirmQuestion) + kConfirmNote;
}

// Only ConfirmRun shows a warning. StartCompanion leaves the switch and takes the information look
// below it.
TMessageLook LookOf(TQuestion question) {
  switch (question) {
    case TQuestion::ConfirmRun:
      return {kMessageCaption, TButtons::OkCancel, TIcon::Warning};
    case TQuestion::StartCompanion:
      break;
  }
  return {kMessageCaption, TButtons::OkCancel, TIcon::Information};
}

TMessageLook LookOf(TNotice notice) {
  switch (notice) {
    case TNotice::Problem:
      return {kMessageCaption, TButtons::Ok, TIcon::Warning};
    case TNotice::ErrorReport:
      break;
  }
  // The application's own report of an error, under the application's title.
  return {kApplicationTitle, TButtons::Ok, TIcon::Error};
}

void ShowErrorReport(TUserInterface& ui, const std::string& errorText) {
  ui.Tell(TNotice::ErrorReport, ErrorReportText(errorText));
}

// A std::exception from the handler is shown as an error report and turned into false, so it never
// reaches the caller; an exception of any other type passes through.
bool CallHandler(TUserInterface& ui, const std::function<void()>& handler) {
  try {
    handler();
    return true;
  } catch (const std::exception& error) {
    ShowErrorReport(ui, error.what());
    return false;
  }
}

TConversionRun::TConversionRun(std::string toolDir) : FToolDir(std::move(toolDir)) {}

void TConversionRun::PrepareCharacterFile() {
  SetUpNadHeader(FNadHeader, FNadTail);
}

TRunOutcome TConversionRun::Run(TUserInterface& ui) {
  // A path pasted with the quotes that a copied path brings names the file without them.
  const auto dest = [&ui] { return UnquotedPath(ui.DestText()); };
  FIndexFile = UnquotedPath(ui.SourceText());
  if (!FileExists(FIndexFile)) {
    ui.Tell(TNotice::Problem, kIndexNotFoundText);
    return TRunOutcome::IndexNotFound;
  }
  // The data file is looked for beside the index, under the same name with the extension .001.
  FDataFile = ChangeFileExt(FIndexFile, ".001");
  if (!FileExists(FDataFile)) {
    ui.Tell(TNotice::Problem, kDataNotFoundText);
    return TRunOutcome::DataNotFound;
  }
  // dest() reads the interface's text again at each use, so each check and the start of the
  // program use the text as it stands then.
  if (!FileExists(dest())) {
    ui.Tell(TNotice::Problem, kExecutableNotFoundText);
    return TRunOutcome::ExecutableNotFound;
  }
  FOutDir = OutputDirFor(dest());
  if (!ui.Ask(TQuestion::ConfirmRun, ConfirmationText())) {
    return TRunOutcome::Cancelled;
  }
  // The output folder is created only after the user confirms, so a cancelled run never creates
  // it.
  ForceDirectories(FOutDir);
  switch (MakeCharacter()) {
    case TWalkOutcome::Completed:
      // The window closes whether or not the user chooses to start the companion.
      if (ui.Ask(TQuestion::StartCompanion, kCompletedText)) ui.StartProgram(dest());
      ui.CloseWindow();
      return TRunOutcome::Completed;
    case TWalkOutcome::Incomplete:
      ui.Tell(TNotice::Problem, kIncompleteText);
      return TRunOutcome::Incomplete;
    case TWalkOutcome::NotPackArchive:
      break;
  }
  ui.Tell(TNotice::Problem, kNotPackText);
  return TRunOutcome::NotPackArchive;
}

TWalkOutcome TConversionRun::MakeCharacter() {
  // The streams live only while the archive is walked, and the staged outputs only until they
  // are committed: an error releases both on its way out, so the next run can open the files
  // again and the output folder keeps the set it had.
  struct TWalkGuard {
    TConversionRun& run;
    // Runs on a normal return and while an exception unwinds: it discards the staged outputs
    // first, then closes the data and index streams.
    ~TWalkGuard() {
      run.FOutputs.Discard();
      run.FDataStream.reset();
      run.FIndexStream.reset();
    }
  } guard{*this};

  const std::span<const ImageRecipe> recipes = CharacterRecipes();
  FMissingEntries.clear();
  FPlace = {{}, FIndexFile};
  FIndexStream = std::make_unique<TFileStream>(FIndexFile);
  const PackHeader header = ReadPackHeader(*FIndexStream);
  // An index that is not a pack archive ends the walk before the data file is opened.
  if (!IsPackArchive(header)) return TWalkOutcome::NotPackArchive;
  FPlace.File = FDataFile;
  FDataStream = std::make_unique<TFileStream>(FDataFile);
  std::vector<bool> met(recipes.size(), false);
  // Entries are numbered from 1 up to and including EntryCount; the place is reset to the index
  // file before each one is read.
  for (std::uint32_t i = 1; i <= header.EntryCount; ++i) {
    FPlace = {{}, FIndexFile};
    const PackEntry entry = ReadPackEntry(*FIndexStream, i);
    const ImageRecipe* recipe = FindRecipe(entry.Name);
    if (recipe == nullptr) continue;
    // The recipe's position in the span marks it as found. An entry name that appears twice runs
    // its recipe again.
    met[static_cast<std::size_t>(recipe - recipes.data())] = true;
    FPlace = {entry.Name, FDataFile};
    const std::string intermediatePath = ConvertBm2ToBmp(entry);
    FPlace.File = intermediatePath;
    ApplyRecipe(*recipe, intermediatePath);
  }
  for (std::size_t k = 0; k < recipes.size(); ++k) {
    if (!met[k]) FMissingEntries.push_back(recipes[k].EntryName);
  }
  // If the entry for any recipe never appeared, the run is incomplete and nothing is committed;
  // the guard then discards every staged output.
  if (!FMissingEntries.empty()) return TWalkOutcome::Incomplete;
  FPlace = {{}, FOutDir};
  try {
    FOutputs.Commit();
  } catch (const TCreateError& error) {
    FPlace.File = error.Path();  // the file that could not be replaced, not the whole folder
    throw;
  }
  return TWalkOutcome::Completed;
}

std::string TConversionRun::ConvertBm2ToBmp(const PackEntry& entry) {
  return popuran::ConvertBm2ToBmp(*FDataStream, entry, FToolDir);
}

void TConversionRun::ApplyRecipe(const ImageRecipe& recipe, const std::string& intermediatePath) {
  const TBitmap thumbnail = popuran::ApplyRecipe(recipe, intermediatePath);
  const std::string path = FOutDir + recipe.OutputName;
  FPlace.File = path;
  // Character files and plain pictures are both staged, so neither reaches the output folder
  // before the commit; only the bytes differ.
  if (recipe.CharacterFile) {
    WriteNadFile(thumbnail, path);
  } else {
    FOutputs.Stage(path, thumbnail.SaveToBytes());
  }
}

void TConversionRun::WriteNadFile(const TBitmap& thumbnail, const std::string& path) {
  FOutputs.Stage(path, BuildNadImage(thumbnail, FNadHeader, FNadTail));
}

}  // namespace popuran
