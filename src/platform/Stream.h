// Byte streams with exact reads and writes: a short transfer raises an error instead of
// returning less.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace popuran {

class TStream {
 public:
  virtual ~TStream() = default;

  // Reads up to count bytes at the position; returns how many were read.
  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  // Writes up to count bytes at the position; returns how many were written.
  virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
  // Moves to an absolute position; a position past the end is allowed.
  virtual void Seek(std::uint64_t position) = 0;
  virtual std::uint64_t Position() const = 0;
  virtual std::uint64_t Size() const = 0;

  // Exactly count bytes, or TReadError.
  void ReadBuffer(void* buffer, std::size_t count);
  // Exactly count bytes, or TWriteError.
  void WriteBuffer(const void* buffer, std::size_t count);
  // Copies exactly count bytes from source's position to this one's; 0 copies nothing.
  void CopyFrom(TStream& source, std::uint64_t count);
};

// A stream in memory that grows as it is written.
class TMemoryStream : public TStream {
 public:
  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  void Seek(std::uint64_t position) override { FPosition = position; }
  std::uint64_t Position() const override { return FPosition; }
  std::uint64_t Size() const override { return FData.size(); }

  const std::vector<std::uint8_t>& Memory() const { return FData; }
  std::vector<std::uint8_t>& Memory() { return FData; }

 private:
  std::vector<std::uint8_t> FData;
  std::uint64_t FPosition = 0;
};

// A file opened for reading only. Reads go through a small buffer, so a walk of many small
// records costs few system calls.
class TFileStream : public TStream {
 public:
  // Opens an existing file for reading; TOpenError when it cannot be opened.
  explicit TFileStream(const std::string& path);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;  // always 0: read-only
  void Seek(std::uint64_t position) override { FPosition = position; }
  std::uint64_t Position() const override { return FPosition; }
  std::uint64_t Size() const override { return FSize; }

 private:
  // Reads up to count bytes at an absolute position, bypassing the buffer; the platform's part.
  std::size_t ReadAt(std::uint64_t position, void* buffer, std::size_t count);

  // A descriptor on POSIX, a HANDLE on Windows; -1 is "none" (INVALID_HANDLE_VALUE) on both.
  std::intptr_t FHandle = -1;
  std::uint64_t FSize = 0;
  std::uint64_t FPosition = 0;
  std::vector<std::uint8_t> FBuffer;
  std::uint64_t FBufferStart = 0;
  std::size_t FBufferLength = 0;
};

// Reads a whole file into memory; TOpenError when it cannot be opened, TReadError when it
// changes size while being read.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);

// One file written beside its final name and not yet moved there: the platform's part of a
// replacement. The handle stays open until the file is moved or discarded, so the bytes can be
// flushed together with those of other files.
struct TStagedFile {
  std::string Path;       // the final name
  std::string Temporary;  // where the bytes are until then
  std::intptr_t Handle = -1;
};

// Creates a new temporary file beside path and writes the bytes into it, without waiting for
// the disk. TCreateError when it cannot be created, TWriteError when a write falls short; the
// temporary file is gone again in both cases.
TStagedFile StageFile(const std::string& path, std::span<const std::uint8_t> bytes);

// Waits until the bytes of every file are on the disk: one wait for all of them rather than one
// after another. TWriteError when the disk refuses them.
void FlushStagedFiles(std::span<TStagedFile> files);

// Closes the file and moves it over its final name in one step. TWriteError when the close
// shows a failed write, TCreateError(Path) when the move fails; the temporary file is removed
// then.
void MoveStagedFile(TStagedFile& file);

// Closes and removes the temporary file; never fails.
void DiscardStagedFile(TStagedFile& file) noexcept;

// Readies the file at path to be replaced, and keeps it under a second name beside it, which it
// returns, so that it can be put back; "" when nothing is there to keep. On Windows the file is
// moved there, which another program that holds the file refuses: that is found out before
// anything has changed. Such a program may hold it only for a moment (a virus scanner, a
// thumbnail cache), so the move is tried again for about a second. Elsewhere nothing can hold a
// file against a rename, and the file stays at its name too (a second link), so that the name
// is never empty; where the file system has no second links, nothing is kept. TCreateError(path)
// when the file cannot be replaced, InUse when another program holds it; a folder or a
// read-only file (Windows) at path is refused the same way. Nothing has changed then.
std::string KeepAside(const std::string& path);

// Puts the file that KeepAside kept back at its name, over whatever took the name since; best
// effort, never fails.
void PutBack(const std::string& aside, const std::string& path) noexcept;

// Removes a file if it is there; never fails.
void RemoveFile(const std::string& path) noexcept;

// Makes the folder's entries durable, so the moves into it survive a crash; best effort.
void SyncFolder(const std::string& folder) noexcept;

// Files that replace their final names together or not at all: each is written to a temporary
// file beside its name as it comes; Commit puts them all in place with one wait for the disk;
// whatever was not committed is removed when the set goes (an error on the way, or a set that
// was never complete). A reader of the folder sees the old set or the new one; a program that
// holds one of the old files open keeps the old set in place.
class TStagedSet {
 public:
  TStagedSet() = default;
  ~TStagedSet() { Discard(); }
  TStagedSet(const TStagedSet&) = delete;
  TStagedSet& operator=(const TStagedSet&) = delete;

  // Writes the bytes for path; a later call for the same path replaces the earlier bytes.
  void Stage(const std::string& path, std::span<const std::uint8_t> bytes);
  // Flushes every staged file; moves every older file at their names aside, then each staged
  // file to its name in the order staged; removes the older files and syncs the folders. When a
  // move fails, everything moved is put back and the staged files are removed: the names hold
  // what they held before, and TCreateError names the file that could not be replaced.
  void Commit();
  // Removes every staged file that was not committed.
  void Discard() noexcept;

 private:
  std::vector<TStagedFile> FFiles;
};

// Writes bytes to a file that is created or replaced. The bytes go to a temporary file in the
// same folder that replaces the file only once complete and on the disk, so a failure leaves the
// earlier file as it was. TCreateError when the file cannot be created, TWriteError when a write
// falls short.
void WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);

// The same for one of the tool's own scratch files, which every run writes anew before it reads
// them: the name holds the old file whole until it is removed and then the new one whole, and
// the write does not wait for the disk, since a file lost in a crash of the system costs nothing
// but the next run.
void WriteScratchFile(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace popuran
