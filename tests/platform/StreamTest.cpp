/*
 * Tests the stream layer. TMemoryStream grows when written past its end. TFileStream reads through
 * its own buffer, and CopyFrom moves exact counts from one stream to another. WriteWholeFile
 * replaces a file without leaving temporaries behind, and TStagedSet commits several files
 * together or not at all. Short reads raise TReadError, while open and create failures raise
 * TOpenError and TCreateError, whose texts name the path.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <numeric>

#include "platform/Error.h"
#include "platform/Stream.h"
#include "support/TempDir.h"

namespace popuran {
namespace {

TEST(MemoryStream, GrowsOnWritesAnywhereAndReadsExactly) {
  TMemoryStream m;
  // Seeking to 4 in an empty stream and then writing 3 bytes fills the gap with zeros, so the size
  // becomes 4+3=7.
  m.Seek(4);
  const std::uint8_t bytes[] = {1, 2, 3};
  m.WriteBuffer(bytes, 3);
  EXPECT_EQ(m.Size(), 7u);
  EXPECT_EQ(m.Memory(), (std::vector<std::uint8_t>{0, 0, 0, 0, 1, 2, 3}));
  m.Seek(5);
  std::uint8_t out[3] = {};
  // From position 5 of 7 only positions 5 and 6 remain, so a 3-byte read must raise rather than
  // return a partial count.
  EXPECT_THROW(m.ReadBuffer(out, 3), TReadError);  // only two bytes remain
  m.Seek(5);
  m.ReadBuffer(out, 2);
  // out[1] is the byte at position 6, the last one written, which holds 3.
  EXPECT_EQ(out[1], 3);
}

TEST(FileStream, ReadsAcrossItsBufferAndFailsOnShortReads) {
  test::TTempDir dir;
  std::vector<std::uint8_t> bytes(100000);
  // iota on uint8_t wraps every 256 bytes, so each byte holds its position mod 256, and a read
  // from the wrong place shows as wrong values.
  std::iota(bytes.begin(), bytes.end(), 0);
  test::WriteBytes(dir / "data", bytes);
  TFileStream file(dir / "data");
  EXPECT_EQ(file.Size(), bytes.size());
  // Small positioned reads spread over the file, larger ones straddling buffer edges.
  for (std::uint64_t position : {0ull, 16380ull, 16383ull, 50000ull, 99990ull}) {
    for (std::size_t count : {1u, 10u, 20000u}) {
      if (position + count > bytes.size()) continue;
      std::vector<std::uint8_t> out(count);
      file.Seek(position);
      file.ReadBuffer(out.data(), count);
      EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin() + position))
          << position << " " << count;
      // After each read the position must be the start plus the count, for example
      // 16383+20000=36383.
      EXPECT_EQ(file.Position(), position + count);
    }
  }
  std::vector<std::uint8_t> out(11);
  // From 99990 only 10 of the 11 requested bytes exist.
  file.Seek(99990);
  try {
    file.ReadBuffer(out.data(), out.size());
    FAIL() << "a short read must raise";
  } catch (const TReadError& error) {
    EXPECT_EQ(error.Text(), "ｽﾄﾘｰﾑからの読み込みｴﾗｰ");
  }
  file.Seek(200000);  // positioning past the end succeeds; the read fails
  EXPECT_THROW(file.ReadBuffer(out.data(), 1), TReadError);
}

TEST(FileStream, OpenFailuresNameThePath) {
  test::TTempDir dir;
  // Both a missing file and a folder must fail with TOpenError, and the text must hold the path
  // exactly as given.
  for (const std::string& path : {dir / "missing", dir.Path().string()}) {
    try {
      TFileStream file(path);
      FAIL() << path;
    } catch (const TOpenError& error) {
      EXPECT_EQ(error.Text(), "ﾌｧｲﾙ " + path + " は開けません");
    }
  }
}

TEST(FileStream, CopyFromIsExactAndZeroCopiesNothing) {
  test::TTempDir dir;
  test::WriteBytes(dir / "data", {10, 11, 12, 13, 14});
  TFileStream file(dir / "data");
  TMemoryStream m;
  // A count of zero copies nothing and leaves the destination empty.
  m.CopyFrom(file, 0);
  EXPECT_EQ(m.Size(), 0u);
  file.Seek(1);
  m.CopyFrom(file, 3);
  EXPECT_EQ(m.Memory(), (std::vector<std::uint8_t>{11, 12, 13}));
  // After the 3-byte copy the file stands at position 4 of 5, so a 2-byte copy runs short and
  // raises.
  EXPECT_THROW(m.CopyFrom(file, 2), TReadError);
}

TEST(WriteWholeFile, ReplacesAndLeavesNoTemporaryBehind) {
  test::TTempDir dir;
  test::WriteBytes(dir / "out", std::vector<std::uint8_t>(1000, 7));
  const std::vector<std::uint8_t> bytes{1, 2, 3};
  WriteWholeFile(dir / "out", bytes);
  EXPECT_EQ(test::ReadBytes(dir / "out"), bytes);
  // A single entry in the folder shows that whatever the replacement wrote on the way is gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(WriteWholeFile, FailuresRaiseTheCreateErrorAndKeepTheOldFile) {
  test::TTempDir dir;
  std::filesystem::create_directory(dir / "folder");
  const std::vector<std::uint8_t> bytes{1};
  // A missing parent folder and an existing folder in place of the file both fail with the create
  // error. The folder must then still exist and be empty.
  for (const std::string& path : {dir / "missing/out", dir / "folder"}) {
    try {
      WriteWholeFile(path, bytes);
      FAIL() << path;
    } catch (const TCreateError& error) {
      EXPECT_EQ(error.Text(), "ﾌｧｲﾙ " + path + " を作成できません");
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "folder"));
}

// The four files of a set, each with bytes of its own, old and new.
constexpr const char* kSetNames[] = {"001.BMP", "002.BMP", "003.BMP", "000.NAD"};

// The files differ in length (100 + index) and in fill value (generation * 16 + index). For
// example, file 2 of generation 1 is 102 bytes of 18, so any mix of old and new contents is
// caught.
std::vector<std::uint8_t> SetBytes(std::size_t file, std::uint8_t generation) {
  return std::vector<std::uint8_t>(100 + file, static_cast<std::uint8_t>(generation * 16 + file));
}

std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(StagedSet, ReplacesOldFilesAndAddsNewOnesLeavingNothingElse) {
  test::TTempDir dir;
  // Two of the names hold an older set's files; the other two are new.
  test::WriteBytes(dir / kSetNames[0], SetBytes(0, 0));
  test::WriteBytes(dir / kSetNames[2], SetBytes(2, 0));
  TStagedSet set;
  // Staging only queues the bytes; the files change when Commit runs.
  for (std::size_t i = 0; i < 4; ++i) set.Stage(dir / kSetNames[i], SetBytes(i, 1));
  set.Commit();
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(test::ReadBytes(dir / kSetNames[i]), SetBytes(i, 1));
  EXPECT_EQ(FolderEntries(dir.Path()),
            (std::vector<std::string>{"000.NAD", "001.BMP", "002.BMP", "003.BMP"}));
}

TEST(StagedSet, AFileThatCannotBeReplacedLeavesTheWholeSetAsItWas) {
  // Wherever the file in the way stands in the set, first or last, no other file changes.
  for (std::size_t blocked = 0; blocked < 4; ++blocked) {
    SCOPED_TRACE(kSetNames[blocked]);
    test::TTempDir dir;
    for (std::size_t i = 0; i < 4; ++i) {
      if (i == blocked) {
        std::filesystem::create_directories(dir.Path() / kSetNames[i] / "inside");
      } else {
        test::WriteBytes(dir / kSetNames[i], SetBytes(i, 0));
      }
    }
    const std::vector<std::string> before = FolderEntries(dir.Path());
    TStagedSet set;
    for (std::size_t i = 0; i < 4; ++i) set.Stage(dir / kSetNames[i], SetBytes(i, 1));
    try {
      set.Commit();
      ADD_FAILURE() << "a folder in the way was replaced";
    } catch (const TCreateError& error) {
      EXPECT_EQ(error.Path(), dir / kSetNames[blocked]);
      EXPECT_FALSE(error.InUse());
    }
    for (std::size_t i = 0; i < 4; ++i) {
      if (i != blocked) {
        EXPECT_EQ(test::ReadBytes(dir / kSetNames[i]), SetBytes(i, 0));
      }
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / kSetNames[blocked] / "inside"));
    // The same sorted entries as before means no staged or backup file stays behind after the
    // failure.
    EXPECT_EQ(FolderEntries(dir.Path()), before);
  }
}

}  // namespace
}  // namespace popuran
