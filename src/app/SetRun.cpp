/*
 * Makes a character set from four pictures of the user's own. MakeSet first refuses requests that
 * cannot work, without touching the folder. It then keys each picture, builds its file and hands
 * the bytes to a TStagedSet, which writes all four only at Commit. The result names the outcome
 * and the path in hand when the run ended.
 */
#include "app/SetRun.h"

#include "charfile/NadFile.h"
#include "charfile/SetFiles.h"
#include "platform/Bitmap.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/Stream.h"

namespace popuran {

std::array<std::string, kSetPictureCount> SetOutputPaths(const std::string& folder) {
  std::array<std::string, kSetPictureCount> paths;
  for (std::size_t i = 0; i < kSetPictureCount; ++i) paths[i] = JoinPath(folder, kSetFiles[i].Name);
  return paths;
}

TSetResult MakeSet(const TSetRequest& request) {
  // The first missing picture, in request order, is reported; outputs are compared only once all
  // pictures exist.
  for (const std::string& picture : request.Pictures) {
    if (!FileExists(picture)) {
      return {DirectoryExists(picture) ? TSetOutcome::InputIsAFolder : TSetOutcome::InputMissing,
              picture,
              {},
              {}};
    }
  }
  const std::array<std::string, kSetPictureCount> outputs = SetOutputPaths(request.Folder);
  for (const std::string& output : outputs) {
    for (const std::string& picture : request.Pictures) {
      // Writing it would destroy the picture before it was read.
      if (SameFile(output, picture)) return {TSetOutcome::OutputIsAnInput, output, picture, {}};
    }
  }
  // Names what was being handled, so a failure can be reported against it: the folder, then each
  // picture while it is keyed, then each output while it is built.
  std::string place = request.Folder;
  try {
    ForceDirectories(request.Folder);
    TNadHeader header;
    TNadTail tail;
    SetUpNadHeader(header, tail);
    TStagedSet staged;
    for (std::size_t i = 0; i < kSetPictureCount; ++i) {
      const TSetFile& file = kSetFiles[i];
      place = request.Pictures[i];
      const TBitmap picture = KeyPicture(request.Pictures[i], file.Side, request.Keying);
      place = outputs[i];
      staged.Stage(outputs[i], file.CharacterFile ? BuildNadImage(picture, header, tail)
                                                  : picture.SaveToBytes());
    }
    // A file that cannot be created during the commit becomes the reported place before the outer
    // handler turns the error into the result.
    try {
      staged.Commit();
    } catch (const TCreateError& error) {
      place = error.Path();
      throw;
    }
  } catch (const std::exception&) {
    // Only errors derived from std::exception become Failed; any other error leaves MakeSet.
    return {TSetOutcome::Failed, place, {}, std::current_exception()};
  }
  return {TSetOutcome::Written, request.Folder, {}, {}};
}

}  // namespace popuran
