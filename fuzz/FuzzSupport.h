// What every fuzz target shares: how a finding is reported.
#pragma once

#include <stdlib.h>  // mkdtemp

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// A new folder for a target's files (popuran-fuzz-<target>-*, in TMPDIR or /tmp), removed with
// everything in it at exit.
inline std::string ScratchFolder(const std::string& target) {
  static std::vector<std::string> folders;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                        "/popuran-fuzz-" + target + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) Finding("cannot make the scratch folder");
  if (folders.empty()) {
    std::atexit([] {
      std::error_code ignored;
      for (const std::string& folder : folders) std::filesystem::remove_all(folder, ignored);
    });
  }
  folders.push_back(pattern);
  return pattern;
}

}  // namespace popuran::fuzz
