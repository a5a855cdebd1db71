// Starting the companion program: in its own folder, as the desktop starts a program, whatever
// the folder this process runs in; and a start that fails is reported.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/Launch.h"
#include "platform/Paths.h"
#include "support/TempDir.h"

namespace popuran {
namespace {

namespace fs = std::filesystem;

fs::path OnDisk(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// Where the stand-in companion writes the folder it was started in.
constexpr const char* kRecordVariable = "POPURAN_RECORD_FOLDER";

void SetRecordFile(const std::string& path) {
#ifdef _WIN32
  ::_putenv_s(kRecordVariable, path.c_str());
#else
  ::setenv(kRecordVariable, path.c_str(), 1);
#endif
}

// A stand-in companion at path: a small program on Windows, a shell script elsewhere.
void MakeStandInCompanion(const std::string& path) {
#ifdef _WIN32
  fs::copy_file(OnDisk(POPURAN_RECORD_FOLDER_EXE), OnDisk(path));
#else
  std::ofstream(path) << "#!/bin/sh\npwd -P > \"$" << kRecordVariable << "\"\n";
  fs::permissions(path, fs::perms::owner_all);
#endif
}

std::string WaitForRecord(const std::string& path) {
  for (int i = 0; i < 200 && !fs::exists(OnDisk(path)); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the writer finish
  const std::vector<std::uint8_t> bytes = test::ReadBytes(path);
  std::string text(bytes.begin(), bytes.end());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

TEST(StartProgram, TheCompanionStartsInItsOwnFolder) {
  test::TTempDir dir;
  const std::string folder = dir / "窓辺 のこびと";
  ForceDirectories(folder);
  const std::string companion = folder + PathSeparator() + "Kobitone.exe";
  MakeStandInCompanion(companion);
  const std::string record = dir / "folder.txt";
  SetRecordFile(record);
  // This process stands elsewhere; the program is named as typed, relative to it too.
  const std::string here = CurrentDir();
  for (const std::string& typed :
       {companion, std::string("窓辺 のこびと") + PathSeparator() + "Kobitone.exe"}) {
    SCOPED_TRACE(typed);
    fs::remove(OnDisk(record));
    fs::current_path(dir.Path());
    const bool started = StartProgram(typed);
    fs::current_path(OnDisk(here));
    ASSERT_TRUE(started);
    const std::string recorded = WaitForRecord(record);
    EXPECT_TRUE(fs::equivalent(OnDisk(recorded), OnDisk(folder))) << recorded;
  }
}

TEST(StartProgram, AFailedStartIsReported) {
  test::TTempDir dir;
  EXPECT_FALSE(StartProgram(dir / "missing.exe"));
#ifndef _WIN32
  // A file that may not be run.
  test::WriteBytes(dir / "plain.exe", {'#', '!'});
  EXPECT_FALSE(StartProgram(dir / "plain.exe"));
#endif
}

}  // namespace
}  // namespace popuran
