// The set run: a character set made from four pictures of the user's own, written into a folder
// whole or not at all. It knows no window toolkit and prints nothing: a request goes in, a
// result comes out, and the command line or a window tells the user.
#pragma once

#include <array>
#include <exception>
#include <string>

#include "charfile/SetFiles.h"
#include "imaging/Keying.h"

namespace popuran {

// The pictures in the order of the set's files: the three poses (001.BMP to 003.BMP), then the
// character picture (000.NAD).
inline constexpr std::size_t kSetPictureCount = kSetFiles.size();

struct TSetRequest {
  std::array<std::string, kSetPictureCount> Pictures;
  TKeying Keying;
  std::string Folder;  // made when missing
};

enum class TSetOutcome {
  Written,          // all four files are in the folder
  InputMissing,     // Path: a picture that is not there
  InputIsAFolder,   // Path: a picture's name names a folder
  OutputIsAnInput,  // Path would overwrite the picture Input (the same file, however spelt)
  Failed,           // Error ended the run while Path was being made; the folder is as it was
};

struct TSetResult {
  TSetOutcome Outcome = TSetOutcome::Written;
  std::string Path;
  std::string Input;
  std::exception_ptr Error;
};

// The output files of a request, in the order of its pictures.
std::array<std::string, kSetPictureCount> SetOutputPaths(const std::string& folder);

// Checks the request, then makes each picture in turn and stages it, so that only one is held at
// a time; the four files replace the folder's only once all four are made. Refusals change
// nothing; a failure leaves the folder's files as they were.
TSetResult MakeSet(const TSetRequest& request);

}  // namespace popuran
