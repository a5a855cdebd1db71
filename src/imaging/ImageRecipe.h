// The fixed recipes that turn each decoded picture into one picture of the character set.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/Bitmap.h"

namespace popuran {

struct ImageRecipe {
  std::string EntryName;
  TRect CropRect;
  std::int32_t SquareSize;
  std::int32_t ThumbSize;
  std::vector<TPoint> Seeds;
  std::optional<TRect> PatchRect;
  std::string OutputName;  // the file it becomes in the character set's folder
  bool CharacterFile;      // true: the picture goes into the character file, not a bitmap file
};

// The four recipes, one for each entry that makes up the character, in the order of their
// output files: the three pictures, then the character file.
std::span<const ImageRecipe> CharacterRecipes();

// The recipe of an entry, compared byte for byte, or nullptr.
const ImageRecipe* FindRecipe(const std::string& entryName);

// Paints the thumbnail's background: lime from each seed in order over exactly black pixels,
// then the patch, if the recipe has one, whatever its colour.
void PaintBackground(TBitmap& thumbnail, const ImageRecipe& recipe);

// Loads the intermediate file, crops into the square, writes the square over the intermediate
// file, scales it and paints the background lime: the finished 24-bit picture, which the caller
// writes as the recipe's output. Errors of loading, scaling and saving pass through; a square
// that the scaler finds empty raises TInvalidBitmap.
TBitmap ApplyRecipe(const ImageRecipe& recipe, const std::string& intermediatePath);

}  // namespace popuran
