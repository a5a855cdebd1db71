#include "demo/DemoArchive.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "demo/Prng.h"
#include "imaging/ImageRecipe.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/Stream.h"

namespace popuran::demo {

namespace {

std::vector<std::uint8_t> JunkBytes(TPrng& prng) {
  std::vector<std::uint8_t> bytes(16 + prng.Below(49));
  for (auto& b : bytes) b = prng.Byte();
  return bytes;
}

std::string FillerName(int i) {
  char name[32];
  const unsigned n = static_cast<unsigned>(i);
  switch (i % 6) {
    case 0:
      std::snprintf(name, sizeof name, "BG%04u.BM2", n);
      break;
    case 1:
      std::snprintf(name, sizeof name, "SE%04u.OGG", n);
      break;
    case 2:
      std::snprintf(name, sizeof name, "EV%04u.BM2", n);
      break;
    case 3:
      std::snprintf(name, sizeof name, "C0011%04u.BM2", n);
      break;
    case 4:
      std::snprintf(name, sizeof name, "BGM%04u.OGG", n);
      break;
    default:
      std::snprintf(name, sizeof name, "SCR%04u.TXT", n);
      break;
  }
  return name;
}

// Look-alikes of an entry name: each differs from it in one way a careless lookup would
// overlook.
std::string InLowerCase(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

std::string WithNeighbourNumber(std::string name) {
  // The last digit before the extension, one up (or down from 9).
  char& digit = name.at(name.find('.') - 1);
  digit = digit == '9' ? '8' : static_cast<char>(digit + 1);
  return name;
}

}  // namespace

const std::string& PoseEntryName(int pose) {
  if (pose < 0 || pose > 3) throw std::invalid_argument("PoseEntryName: pose out of range");
  // The recipes list the entries in the order of the poses.
  return CharacterRecipes()[static_cast<std::size_t>(pose)].EntryName;
}

std::vector<std::uint8_t> MakeCharacterBm2(int pose) {
  const TCharacterPicture picture = DrawCharacter(pose);
  return MakeBm2(kCharacterSize, kCharacterSize, picture.palette, picture.pixels);
}

std::vector<TArchiveEntry> DemoEntries() {
  constexpr int kFillers = 3000;
  using namespace std::string_literals;
  // Where the four pictures and the look-alike names stand among the fillers.
  struct TPlaced {
    int position;
    std::string name;
    int pose;  // -1: a few junk bytes instead of a picture
  };
  const std::string& pose0 = PoseEntryName(0);
  const std::string& pose1 = PoseEntryName(1);
  const std::string& pose3 = PoseEntryName(3);
  const std::vector<TPlaced> placed = {
      {211, InLowerCase(pose0), -1},
      {517, pose1, 1},
      {802, WithNeighbourNumber(pose0), -1},
      {1234, pose0 + "\0\x7F\x13 old"s, 0},  // bytes after the NUL are not part of the name
      {1490, pose0 + " ", -1},
      {1901, PoseEntryName(2), 2},
      {2222, pose3 + ".BACKUP.OLD", -1},  // all 24 bytes, no NUL
      {2650, pose3 + "\0\xFF\xFF"s, 3},
      {2777, ChangeFileExt(pose1, ".BMP"), -1},
  };

  TPrng prng(0xF111u);
  std::vector<TArchiveEntry> entries;
  entries.reserve(kFillers + placed.size());
  auto next = placed.begin();
  for (int i = 0; i < kFillers; ++i) {
    while (next != placed.end() && next->position == static_cast<int>(entries.size())) {
      entries.push_back(
          {next->name, next->pose >= 0 ? MakeCharacterBm2(next->pose) : JunkBytes(prng)});
      ++next;
    }
    std::string name = FillerName(i);
    if (i % 7 == 3) name += "\0\x55\xAA"s;  // leftovers after the NUL, as old tools leave them
    entries.push_back({name, JunkBytes(prng)});
  }
  return entries;
}

TArchiveBytes MakeDemoArchive() {
  return MakeArchive(DemoEntries());
}

TDemoPaths WriteDemoArchive(const std::string& dir) {
  TDemoPaths paths;
  const std::string companionDir = JoinPath(dir, "Kobitone");
  ForceDirectories(companionDir);
  paths.indexFile = JoinPath(dir, "TH2Data.000");
  paths.dataFile = JoinPath(dir, "TH2Data.001");
  paths.companionExe = JoinPath(companionDir, "Kobitone.exe");

  WriteArchive(paths.indexFile, paths.dataFile, DemoEntries());

  const std::string script =
      "#!/bin/sh\n# Stands in for the companion program in the demo.\nexit 0\n";
  WriteWholeFile(paths.companionExe,
                 std::span(reinterpret_cast<const std::uint8_t*>(script.data()), script.size()));
  namespace fs = std::filesystem;
  std::error_code error;
  // The path from its UTF-8 bytes: on Windows the narrow constructor does not read UTF-8.
  const std::u8string companion(paths.companionExe.begin(), paths.companionExe.end());
  fs::permissions(fs::path(companion),
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::replace, error);
  if (error) throw TCreateError(paths.companionExe);
  return paths;
}

}  // namespace popuran::demo
