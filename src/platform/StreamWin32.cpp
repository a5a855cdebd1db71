// The Windows side of the file streams: wide-character paths, archive files held without
// sharing, and a replacement of a finished temporary file in one step.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "platform/Error.h"
#include "platform/Stream.h"
#include "platform/Utf16.h"

namespace popuran {

namespace {
HANDLE AsHandle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}
}  // namespace

TFileStream::TFileStream(const std::string& path) {
  // No sharing: while the run holds an archive file nobody else can open it, and the open
  // fails while another program holds it.
  HANDLE handle = ::CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw TOpenError(path);
  LARGE_INTEGER size{};
  if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileSizeEx(handle, &size) ||
      size.QuadPart < 0) {
    ::CloseHandle(handle);
    throw TOpenError(path);
  }
  FHandle = reinterpret_cast<std::intptr_t>(handle);
  FSize = static_cast<std::uint64_t>(size.QuadPart);
}

TFileStream::~TFileStream() {
  if (AsHandle(FHandle) != INVALID_HANDLE_VALUE) ::CloseHandle(AsHandle(FHandle));
}

std::size_t TFileStream::ReadAt(std::uint64_t position, void* buffer, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    // One call reads at most a DWORD's worth; the position goes in the OVERLAPPED block, so
    // the handle's own file pointer does not matter.
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
    const std::uint64_t at = position + done;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD n = 0;
    if (!::ReadFile(AsHandle(FHandle), out + done, chunk, &n, &where) || n == 0) break;
    done += n;
  }
  return done;
}

TStagedFile StageFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  // The temporary name lies in the same folder, so the final move is a rename on one volume.
  // The process id and a counter keep two writers (or two threads) apart; CREATE_NEW never
  // takes over a file that is there already.
  static std::atomic<unsigned> counter{0};
  TStagedFile file{path, {}, -1};
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    file.Temporary = path + ".popuran-" + std::to_string(::GetCurrentProcessId()) + "-" +
                     std::to_string(counter++) + ".tmp";
    handle = ::CreateFileW(Utf8ToWide(file.Temporary).c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (handle == INVALID_HANDLE_VALUE) throw TCreateError(path);
  file.Handle = reinterpret_cast<std::intptr_t>(handle);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD n = 0;
    if (!::WriteFile(handle, bytes.data() + done, chunk, &n, nullptr) || n == 0) {
      DiscardStagedFile(file);
      throw TWriteError();
    }
    done += n;
  }
  return file;
}

void FlushStagedFiles(std::span<TStagedFile> files) {
  // The bytes must be on the disk before the names point at them, so a crash soon after the
  // moves cannot leave a name on a file whose bytes never arrived.
  for (const TStagedFile& file : files) {
    if (!::FlushFileBuffers(AsHandle(file.Handle))) throw TWriteError();
  }
}

void MoveStagedFile(TStagedFile& file) {
  const bool closed = ::CloseHandle(AsHandle(file.Handle)) != 0;
  file.Handle = -1;
  if (!closed) {
    DiscardStagedFile(file);
    throw TWriteError();
  }
  // Write-through: the move itself is on the disk when the call returns, which is what a
  // folder sync does elsewhere.
  if (!::MoveFileExW(Utf8ToWide(file.Temporary).c_str(), Utf8ToWide(file.Path).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DiscardStagedFile(file);
    throw TCreateError(file.Path);
  }
  file.Temporary.clear();
}

void DiscardStagedFile(TStagedFile& file) noexcept {
  if (file.Handle != -1) ::CloseHandle(AsHandle(file.Handle));
  file.Handle = -1;
  if (!file.Temporary.empty()) ::DeleteFileW(Utf8ToWide(file.Temporary).c_str());
  file.Temporary.clear();
}

namespace {
// Another program holds the file in a way that keeps it from being moved or removed.
bool HeldByAnother(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}
}  // namespace

std::string KeepAside(const std::string& path) {
  const std::wstring wide = Utf8ToWide(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return {};
  // A folder or a read-only file is not replaced; the new file could not take its place.
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
    throw TCreateError(path);
  }
  static std::atomic<unsigned> counter{0};
  // A program that opened the file without delete sharing (an image viewer, a preview pane)
  // refuses the rename: that is the moment to stop, before anything has changed. Scanners and
  // thumbnail caches hold a file for a moment only, so a refusal is tried again for a while.
  constexpr ULONGLONG kPatienceMs = 1000;
  constexpr DWORD kPauseMs = 50;
  const ULONGLONG deadline = ::GetTickCount64() + kPatienceMs;
  DWORD error = ERROR_SUCCESS;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string aside = path + ".popuran-" + std::to_string(::GetCurrentProcessId()) + "-" +
                              std::to_string(counter++) + ".old";
    if (::MoveFileExW(wide.c_str(), Utf8ToWide(aside).c_str(), MOVEFILE_WRITE_THROUGH)) {
      return aside;
    }
    error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) continue;
    if (error == ERROR_FILE_NOT_FOUND) return {};
    const bool transient = HeldByAnother(error) || error == ERROR_ACCESS_DENIED;
    if (!transient || ::GetTickCount64() >= deadline) break;
    ::Sleep(kPauseMs);
  }
  throw TCreateError(path, HeldByAnother(error));
}

void PutBack(const std::string& aside, const std::string& path) noexcept {
  ::MoveFileExW(Utf8ToWide(aside).c_str(), Utf8ToWide(path).c_str(),
                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

void RemoveFile(const std::string& path) noexcept {
  ::DeleteFileW(Utf8ToWide(path).c_str());
}

void SyncFolder(const std::string&) noexcept {
  // The moves were made write-through.
}

}  // namespace popuran
