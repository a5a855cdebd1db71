#include <array>
#include <iostream>

#include "charfile/NadFile.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "imaging/ImageRecipe.h"
#include "imaging/UserPicture.h"
#include "platform/Bitmap.h"
#include "platform/Paths.h"
#include "platform/Stream.h"

namespace popuran::cli {

int RunSetCommand(const TArguments& args, std::ostream& out, std::ostream& err) {
  TSetOptions options;
  if (const auto status = ParseCommand(DefineSetCommand, options, args, out, err)) return *status;
  // The pictures in the order of the set's files: the three poses, then the character file.
  const std::vector<std::string> pictures = {options.Pose1, options.Pose2, options.Pose3,
                                             options.Character};
  const std::span<const ImageRecipe> recipes = CharacterRecipes();
  POPURAN_ASSERT(recipes.size() == pictures.size());
  for (const std::string& picture : pictures) {
    if (InputIsMissing(picture, err)) return kExitUsage;
  }
  std::vector<std::string> outputs;
  for (const ImageRecipe& recipe : recipes) {
    outputs.push_back(JoinPath(options.Folder, recipe.OutputName));
    if (OutputIsAnInput(outputs.back(), pictures, err)) return kExitUsage;
  }
  const TKeying keying{options.Tolerance,
                       options.CentreCrop ? TFraming::CentreSquare : TFraming::Figure};
  try {
    ForceDirectories(options.Folder);
    TNadHeader header;
    TNadTail tail;
    SetUpNadHeader(header, tail);
    // Each picture is made and staged in turn, so only one is held at a time; the set replaces
    // the folder's files only once all four are staged.
    TStagedSet staged;
    for (std::size_t i = 0; i < recipes.size(); ++i) {
      const ImageRecipe& recipe = recipes[i];
      const TBitmap picture = KeyPicture(pictures[i], recipe.ThumbSize, keying);
      staged.Stage(outputs[i], recipe.CharacterFile ? BuildNadImage(picture, header, tail)
                                                    : picture.SaveToBytes());
    }
    staged.Commit();
    out << "wrote";
    for (const ImageRecipe& recipe : recipes) out << ' ' << recipe.OutputName;
    out << " into " << options.Folder << '\n';
    return kExitOk;
  } catch (const std::exception& error) {
    return ReportFailure(error, err);
  }
}

}  // namespace popuran::cli
