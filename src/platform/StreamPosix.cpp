// The POSIX side of the file streams: descriptors, pread, and a rename that replaces a file
// in one step.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <span>

#include "platform/Error.h"
#include "platform/Stream.h"

namespace popuran {

namespace {
int OpenForReading(const std::string& path) {
  int handle;
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer, for ever if none
  // comes; such a file is refused below as soon as it is open.
  do {
    handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (handle < 0 && errno == EINTR);
  return handle;
}
}  // namespace

TFileStream::TFileStream(const std::string& path) {
  const int handle = OpenForReading(path);
  if (handle < 0) throw TOpenError(path);
  struct stat info {};
  // Only a regular file has a size to walk; a FIFO, a device or a folder is refused. The
  // remaining reads of a regular file block as usual.
  const int flags = ::fcntl(handle, F_GETFL);
  if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
      ::fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(handle);
    throw TOpenError(path);
  }
  FHandle = handle;
  FSize = static_cast<std::uint64_t>(info.st_size);
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(static_cast<int>(FHandle));
}

std::size_t TFileStream::ReadAt(std::uint64_t position, void* buffer, std::size_t count) {
  const int handle = static_cast<int>(FHandle);
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n =
        ::pread(handle, out + done, count - done, static_cast<off_t>(position + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

namespace {

// Opens a new file beside path, named <name>.popuran-XXXXXX with six characters that no file
// there has yet. O_EXCL makes the name ours alone, and mode 0666 lets the umask decide the
// permissions as for any new file. A crash before the rename leaves at worst this file, which
// its name says is a leftover of the tool.
// A name beside path that is unlikely to be taken: <name>.popuran-XXXXXX, six characters from
// the clock, the process and a counter.
std::string NameBeside(const std::string& path) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t seed =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (static_cast<std::uint64_t>(::getpid()) << 32) ^
      (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  std::string suffix(6, '0');
  for (char& c : suffix) {
    c = kDigits[seed % 36];
    seed /= 36;
  }
  return path + ".popuran-" + suffix;
}

int CreateTemporaryBeside(const std::string& path, std::string& temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = NameBeside(path);
    int handle;
    do {
      handle = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (handle < 0 && errno == EINTR);
    if (handle >= 0 || errno != EEXIST) return handle;
  }
  return -1;
}

bool WriteAll(int handle, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(handle, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

TStagedFile StageFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  // The temporary file lies in the same folder, so the final rename stays on one file system
  // and replaces the old file in one step: a reader sees the old file or the new one, whole.
  TStagedFile file{path, {}, -1};
  const int handle = CreateTemporaryBeside(path, file.Temporary);
  if (handle < 0) throw TCreateError(path);
  file.Handle = handle;
  if (!WriteAll(handle, bytes)) {
    DiscardStagedFile(file);
    throw TWriteError();
  }
  return file;
}

void FlushStagedFiles(std::span<TStagedFile> files) {
  // The bytes must be on the disk before the names point at them; otherwise a crash soon after
  // the renames could leave a name on an empty or partial file. Writing back every file first
  // and only then waiting lets the disk take them in one go, and lets the journal commit the
  // whole set at once: the later waits find their files already done.
#if defined(__linux__)
  for (const TStagedFile& file : files) {
    ::sync_file_range(static_cast<int>(file.Handle), 0, 0, SYNC_FILE_RANGE_WRITE);
  }
#endif
  for (const TStagedFile& file : files) {
    if (::fdatasync(static_cast<int>(file.Handle)) != 0) throw TWriteError();
  }
}

void MoveStagedFile(TStagedFile& file) {
  // A full disk or a quota may only show when the file is closed.
  const bool closed = ::close(static_cast<int>(file.Handle)) == 0;
  file.Handle = -1;
  if (!closed) {
    DiscardStagedFile(file);
    throw TWriteError();
  }
  if (::rename(file.Temporary.c_str(), file.Path.c_str()) != 0) {
    DiscardStagedFile(file);
    throw TCreateError(file.Path);
  }
  file.Temporary.clear();
}

void DiscardStagedFile(TStagedFile& file) noexcept {
  if (file.Handle >= 0) ::close(static_cast<int>(file.Handle));
  file.Handle = -1;
  if (!file.Temporary.empty()) ::unlink(file.Temporary.c_str());
  file.Temporary.clear();
}

std::string KeepAside(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return {};
    throw TCreateError(path);
  }
  // A rename cannot put a file in the place of a folder.
  if (S_ISDIR(info.st_mode)) throw TCreateError(path);
  // A second link, not a move: the rename that replaces the file later is atomic, so the name
  // holds the old file or the new one at every moment, even if the process is killed.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string aside = NameBeside(path);
    if (::link(path.c_str(), aside.c_str()) == 0) return aside;
    if (errno == EEXIST) continue;
    if (errno == ENOENT) return {};
    // A file system without second links (FAT, say): the file is replaced all the same, only
    // without a way back should a later file of the set fail.
    if (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK) return {};
    break;
  }
  throw TCreateError(path);
}

void PutBack(const std::string& aside, const std::string& path) noexcept {
  ::rename(aside.c_str(), path.c_str());
  // When the name still links the kept file, the rename changes nothing and leaves the second
  // link; it goes here.
  ::unlink(aside.c_str());
}

void RemoveFile(const std::string& path) noexcept {
  ::unlink(path.c_str());
}

void SyncFolder(const std::string& folder) noexcept {
  int handle;
  do {
    handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (handle < 0 && errno == EINTR);
  if (handle < 0) return;
  // Some file systems cannot sync a folder; the files themselves are on the disk already.
  ::fsync(handle);
  ::close(handle);
}

}  // namespace popuran
