#include "platform/Stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Error.h"
#include "platform/Paths.h"

namespace popuran {

void TStream::ReadBuffer(void* buffer, std::size_t count) {
  if (count != 0 && Read(buffer, count) != count) throw TReadError();
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
  if (count != 0 && Write(buffer, count) != count) throw TWriteError();
}

void TStream::CopyFrom(TStream& source, std::uint64_t count) {
  constexpr std::size_t kChunk = 64 * 1024;
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(count, kChunk)));
  while (count > 0) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, kChunk));
    source.ReadBuffer(chunk.data(), n);
    WriteBuffer(chunk.data(), n);
    count -= n;
  }
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  if (FPosition >= FData.size()) return 0;
  const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, FData.size() - FPosition));
  std::memcpy(buffer, FData.data() + FPosition, n);
  FPosition += n;
  return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return 0;
  if (FPosition > FData.max_size() - count) return 0;
  const auto end = static_cast<std::size_t>(FPosition) + count;
  if (end > FData.size()) FData.resize(end);
  std::memcpy(FData.data() + FPosition, buffer, count);
  FPosition = end;
  return count;
}

namespace {
constexpr std::size_t kFileBufferSize = 16 * 1024;
}  // namespace

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  if (count == 0) return 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t n = 0;
  if (count >= kFileBufferSize) {
    n = ReadAt(FPosition, out, count);
  } else {
    const bool inBuffer =
        FPosition >= FBufferStart && FPosition + count <= FBufferStart + FBufferLength;
    if (!inBuffer) {
      FBuffer.resize(kFileBufferSize);
      FBufferStart = FPosition;
      FBufferLength = ReadAt(FPosition, FBuffer.data(), kFileBufferSize);
    }
    if (FPosition < FBufferStart + FBufferLength) {
      const auto offset = static_cast<std::size_t>(FPosition - FBufferStart);
      n = std::min(count, FBufferLength - offset);
      std::memcpy(out, FBuffer.data() + offset, n);
    }
  }
  FPosition += n;
  return n;
}

std::size_t TFileStream::Write(const void*, std::size_t) {
  return 0;
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  TFileStream file(path);
  if (file.Size() > SIZE_MAX) throw TReadError();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.Size()));
  file.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

void TStagedSet::Stage(const std::string& path, std::span<const std::uint8_t> bytes) {
  TStagedFile file = StageFile(path, bytes);
  const auto earlier = std::find_if(FFiles.begin(), FFiles.end(),
                                    [&](const TStagedFile& f) { return f.Path == path; });
  if (earlier == FFiles.end()) {
    FFiles.push_back(std::move(file));
  } else {
    DiscardStagedFile(*earlier);
    *earlier = std::move(file);
  }
}

void TStagedSet::Commit() {
  FlushStagedFiles(FFiles);
  // Every older file is readied and kept aside before any new one moves in: a file that cannot
  // be replaced (another program holds it on Windows, a folder stands at its name) refuses while
  // nothing has changed yet, and a move that fails later finds the older files to put back. So
  // the set is never left half new and half old.
  std::vector<std::string> asides(FFiles.size());
  std::size_t moved = 0;
  const auto undo = [&]() noexcept {
    for (std::size_t i = 0; i < moved; ++i) {
      if (asides[i].empty()) RemoveFile(FFiles[i].Path);  // a name the set added
    }
    for (std::size_t i = asides.size(); i-- > 0;) {
      if (!asides[i].empty()) PutBack(asides[i], FFiles[i].Path);
    }
    Discard();
  };
  try {
    for (std::size_t i = 0; i < FFiles.size(); ++i) asides[i] = KeepAside(FFiles[i].Path);
    for (; moved < FFiles.size(); ++moved) MoveStagedFile(FFiles[moved]);
  } catch (...) {
    undo();
    throw;
  }
  std::vector<std::string> folders;
  for (const TStagedFile& file : FFiles) {
    std::string folder = ExtractFileDir(file.Path);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(std::move(folder));
    }
  }
  FFiles.clear();
  // The older files are no longer anybody's; one that another program still reads goes when it
  // lets go of it.
  for (const std::string& aside : asides) {
    if (!aside.empty()) RemoveFile(aside);
  }
  for (const std::string& folder : folders) SyncFolder(folder);
}

void TStagedSet::Discard() noexcept {
  for (TStagedFile& file : FFiles) DiscardStagedFile(file);
  FFiles.clear();
}

void WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  TStagedSet file;
  file.Stage(path, bytes);
  file.Commit();
}

void WriteScratchFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  TStagedFile file = StageFile(path, bytes);
  // Some file systems (ext4, say) start writing a file back as soon as it is moved over an
  // older one, which is what a set of files that must survive a crash wants but costs a scratch
  // file most of its time. Removed first, the older file is simply gone; for a moment the name
  // names nothing, which only this run, the one reader of its scratch files, could notice.
  RemoveFile(path);
  MoveStagedFile(file);
}

}  // namespace popuran
