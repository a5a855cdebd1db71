// The whole conversion on an archive made of the input: the index walk, the BM2 decoder, the
// recipes and the character file. Errors of the tool's own (popuran::TError) are the expected
// outcome of bad input; anything else is a finding, and so is a file written where the run has
// no business writing, a change to the archive, a stray temporary file, an output folder that
// an unfinished run changed, or a finished set that is not whole.
//
// Every input costs the file system a few calls only: the archive files are overwritten in
// place, the folders are listed once each, and the archive and the earlier set are compared by
// their file identity (inode, size, times) instead of being read back. A run never writes into
// an existing file, so any change it makes shows there.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "FuzzInputs.h"
#include "FuzzSupport.h"
#include "app/ConversionRun.h"
#include "charfile/NadFile.h"
#include "charfile/NadInspect.h"
#include "charfile/SetFiles.h"
#include "platform/BitmapLayout.h"
#include "platform/Error.h"
#include "platform/Stream.h"
#include "support/FakeUi.h"

namespace fs = std::filesystem;
using namespace popuran;

namespace {

constexpr std::string_view kIntermediates[] = {"C00210090.BM2.bmp", "C00210080.BM2.bmp",
                                               "C00210200.BM2.bmp", "C00210110.BM2.bmp"};
constexpr std::array<std::string_view, kSetFiles.size()> kOutputs = [] {
  std::array<std::string_view, kSetFiles.size()> names{};
  for (std::size_t k = 0; k < kSetFiles.size(); ++k) names[k] = kSetFiles[k].Name;
  return names;
}();
// A pose's 24-bit bitmap file: its headers and rows of whole words (3 × 160 bytes).
constexpr std::uint64_t kPictureFileSize =
    kBitmapHeadersSize + 3 * std::uint64_t{kPoseSide} * kPoseSide;
static_assert(3 * kPoseSide % 4 == 0);

// What shows any change to a file: a replacement gets a new inode, a write new times.
struct TIdentity {
  ino_t inode = 0;
  off_t size = -1;
  struct timespec modified {};
  struct timespec changed {};
  bool operator==(const TIdentity& o) const {
    return inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
           changed.tv_nsec == o.changed.tv_nsec;
  }
};

TIdentity IdentityOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  return {info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

// Overwrites the file in place (created when missing): its pages are reused, and no folder entry
// changes.
void PutFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  const int handle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (handle < 0) fuzz::Finding("cannot open " + path);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pwrite(handle, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n <= 0 && errno != EINTR) fuzz::Finding("cannot write " + path);
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  if (::ftruncate(handle, static_cast<off_t>(bytes.size())) != 0 || ::close(handle) != 0)
    fuzz::Finding("cannot write " + path);
}

// root/guard/run holds the archive, the tool's folder and the companion; root and guard must
// hold nothing else afterwards, so a write that climbs out of run is seen.
struct TScratch {
  std::string root;
  std::string guard;
  std::string run;
  std::string tool;
  std::string companionDir;
  std::string outDir;
  std::string indexFile;
  std::string dataFile;
  std::string companionExe;
  // The set the output folder holds before every run, and the identity of each file.
  std::vector<TIdentity> earlierSet;
};

TScratch* gScratch = nullptr;

// Puts a small stand-in for an earlier character set into the output folder: an unfinished run
// must leave it exactly so.
void PutEarlierSet(TScratch& s) {
  s.earlierSet.clear();
  for (const std::string_view name : kOutputs) {
    const std::string path = s.outDir + std::string(name);
    const std::string bytes = "earlier " + std::string(name);
    PutFile(path, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    s.earlierSet.push_back(IdentityOf(path));
  }
}

TScratch& Scratch() {
  if (gScratch != nullptr) return *gScratch;
  static TScratch scratch;
  scratch.root = fuzz::ScratchFolder("archive");
  scratch.guard = scratch.root + "/guard";
  scratch.run = scratch.guard + "/run";
  scratch.tool = scratch.run + "/tool";
  scratch.companionDir = scratch.run + "/Kobitone";
  scratch.outDir = scratch.companionDir + "/B/";  // as the run spells it
  scratch.indexFile = scratch.run + "/TH2Data.000";
  scratch.dataFile = scratch.run + "/TH2Data.001";
  scratch.companionExe = scratch.companionDir + "/Kobitone.exe";
  fs::create_directories(scratch.tool);
  fs::create_directories(scratch.outDir);
  const std::uint8_t script[] = {'#', '!'};
  PutFile(scratch.companionExe, script);
  PutEarlierSet(scratch);
  gScratch = &scratch;
  return scratch;
}

// The names in a folder, without "." and "..".
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  DIR* listing = ::opendir(dir.c_str());
  if (listing == nullptr) fuzz::Finding("cannot list " + dir);
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(listing);
  return names;
}

bool Contains(std::span<const std::string_view> allowed, std::string_view name) {
  return std::find(allowed.begin(), allowed.end(), name) != allowed.end();
}

// Every name in the folder is one of the allowed ones; returns the names.
std::vector<std::string> ExpectOnly(const std::string& dir,
                                    std::span<const std::string_view> allowed) {
  std::vector<std::string> names = Names(dir);
  for (const std::string& name : names) {
    if (Contains(allowed, name)) continue;
    if (name.find(".popuran-") != std::string::npos)
      fuzz::Finding("a temporary file was left: " + dir + "/" + name);
    fuzz::Finding("unexpected file " + dir + "/" + name);
  }
  return names;
}

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const std::string& name : Names("/proc/self/fd")) ++count;
  return count;
}

// A finished run has replaced the earlier set by four whole outputs; any other ending has left
// the earlier set as it was, file for file.
void CheckOutputs(TScratch& s, bool completed) {
  const std::vector<std::string> names = ExpectOnly(s.outDir, kOutputs);
  if (names.size() != std::size(kOutputs))
    fuzz::Finding("the output folder holds " + std::to_string(names.size()) + " of the " +
                  std::to_string(kSetFiles.size()) + " files");
  if (!completed) {
    for (std::size_t k = 0; k < std::size(kOutputs); ++k) {
      if (IdentityOf(s.outDir + std::string(kOutputs[k])) != s.earlierSet[k])
        fuzz::Finding("a run that did not finish changed " + std::string(kOutputs[k]));
    }
    return;
  }
  for (std::size_t k = 0; k < kSetFiles.size(); ++k) {
    const std::string name = kSetFiles[k].Name;
    if (kSetFiles[k].CharacterFile) {
      const TNadInspection inspection = InspectNad(ReadWholeFile(s.outDir + name));
      if (!inspection.Sound()) fuzz::Finding(name + " is not sound: " + inspection.Verdict);
      continue;
    }
    const TIdentity now = IdentityOf(s.outDir + name);
    if (now.size != static_cast<off_t>(kPictureFileSize))
      fuzz::Finding(name + " has " + std::to_string(now.size) + " bytes");
  }
  PutEarlierSet(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  TScratch& s = Scratch();
  const fuzz::TArchiveInput input = fuzz::SplitArchiveInput({bytes, size});
  PutFile(s.indexFile, input.index);
  PutFile(s.dataFile, input.data);
  const TIdentity index = IdentityOf(s.indexFile);
  const TIdentity data = IdentityOf(s.dataFile);

  const std::size_t descriptors = OpenDescriptors();
  bool completed = false;
  {
    test::TFakeUi ui(s.indexFile, s.companionExe);
    TConversionRun run(s.tool);
    run.PrepareCharacterFile();
    try {
      completed = run.Run(ui) == TRunOutcome::Completed;
    } catch (const TError&) {
      // The tool's own report of bad input.
    } catch (const std::exception& error) {
      fuzz::Finding(std::string("foreign exception ") + typeid(error).name() + ": " + error.what());
    } catch (...) {
      fuzz::Finding("an exception that is not a std::exception");
    }
  }
  if (OpenDescriptors() != descriptors) fuzz::Finding("the run left a file open");

  static constexpr std::string_view kRoot[] = {"guard"};
  static constexpr std::string_view kGuard[] = {"run"};
  static constexpr std::string_view kRun[] = {"TH2Data.000", "TH2Data.001", "tool", "Kobitone"};
  static constexpr std::string_view kCompanion[] = {"Kobitone.exe", "B"};
  ExpectOnly(s.root, kRoot);
  ExpectOnly(s.guard, kGuard);
  ExpectOnly(s.run, kRun);
  ExpectOnly(s.companionDir, kCompanion);
  if (IdentityOf(s.indexFile) != index || IdentityOf(s.dataFile) != data)
    fuzz::Finding("the run changed the archive");
  CheckOutputs(s, completed);
  // The intermediate files are the run's own; the next input starts without them.
  for (const std::string& name : ExpectOnly(s.tool, kIntermediates)) {
    ::unlink((s.tool + "/" + name).c_str());
  }
  return 0;
}
