// What every fuzz target shares: how a finding is reported.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace popuran::fuzz {

// Stops the run so that the fuzzer keeps the input: anything but an error of the tool's own is a
// fault, and so is a broken promise of the code under test.
[[noreturn]] inline void Finding(const std::string& what) {
  std::fprintf(stderr, "FINDING: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

// A new folder for a target's files (popuran-fuzz-<target>-*, in TMPDIR or the system's
// temporary folder), removed with everything in it at exit.
inline std::string ScratchFolder(const std::string& target) {
  static std::vector<std::filesystem::path> folders;
  const char* tmp = std::getenv("TMPDIR");
  const std::filesystem::path base = tmp != nullptr && *tmp != '\0'
                                         ? std::filesystem::path(tmp)
                                         : std::filesystem::temp_directory_path();
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path folder =
        base / ("popuran-fuzz-" + target + "-" + std::to_string(random()));
    std::error_code error;
    if (!std::filesystem::create_directory(folder, error) || error) continue;
    if (folders.empty()) {
      std::atexit([] {
        std::error_code ignored;
        for (const std::filesystem::path& f : folders) std::filesystem::remove_all(f, ignored);
      });
    }
    folders.push_back(folder);
    return folder.string();
  }
  Finding("cannot make the scratch folder");
}

}  // namespace popuran::fuzz
