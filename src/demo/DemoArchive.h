// A synthetic game archive made by the project itself, so that the demo and the tests need no
// game data. Everything here is deterministic: the same bytes on every run and every platform
// (integer arithmetic only, a fixed-seed generator of our own).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "demo/ArchiveWriter.h"
#include "demo/CharacterDrawing.h"

namespace popuran::demo {

// The entry name of pose 0 to 3: the entry name of the recipe at that place in
// CharacterRecipes(). std::invalid_argument for other poses.
const std::string& PoseEntryName(int pose);

// The four names in the order of the poses, for the callers of the former literal list; new
// code calls PoseEntryName. The recipes' names live as long as the program.
inline const std::array<const char*, 4> kPoseEntryNames = {
    PoseEntryName(0).c_str(), PoseEntryName(1).c_str(), PoseEntryName(2).c_str(),
    PoseEntryName(3).c_str()};

// The BM2 entry of pose 0 to 3: DrawCharacter's picture as MakeBm2 writes it.
// std::invalid_argument for other poses.
std::vector<std::uint8_t> MakeCharacterBm2(int pose);

// The entries of the demo archive: the four character pictures scattered among some thousands
// of small filler entries and look-alike names, "C00210080.BM2" before "C00210090.BM2".
std::vector<TArchiveEntry> DemoEntries();

// The demo archive's files in memory.
TArchiveBytes MakeDemoArchive();

struct TDemoPaths {
  std::string indexFile;     // dir/TH2Data.000
  std::string dataFile;      // dir/TH2Data.001
  std::string companionExe;  // dir/Kobitone/Kobitone.exe
};

// Creates dir and dir/Kobitone, writes the demo archive into dir and a stand-in companion
// program (a shell script that does nothing and succeeds) into dir/Kobitone.
TDemoPaths WriteDemoArchive(const std::string& dir);

}  // namespace popuran::demo
