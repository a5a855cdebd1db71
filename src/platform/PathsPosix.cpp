// File-system queries and the process's own locations on POSIX systems.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/Paths.h"

namespace popuran {

// Any entry that is not a folder counts, a FIFO or device too; stat follows symbolic links, so a
// link to a file counts and a dangling one does not.
bool FileExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return !a.empty() && !b.empty() && ::stat(a.c_str(), &first) == 0 &&
         ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

bool MakeDirectory(const std::string& path) {
  return ::mkdir(path.c_str(), 0777) == 0;
}

std::string CurrentDir() {
  std::vector<char> buffer(4096);
  // getcwd fails with ERANGE while the buffer is too short, so the buffer doubles (4096, 8192, …);
  // any other failure gives "".
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return "";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

std::string AbsolutePath(const std::string& path) {
  // A leading "/" marks an absolute path; "" comes back unchanged.
  if (path.empty() || path.front() == '/') return path;
  const std::string base = CurrentDir();
  if (base.empty()) return path;
  return JoinPath(base, path);
}

std::string ExecutablePath() {
  std::vector<char> buffer(4096);
  // readlink writes no terminating zero, so the length n bounds the string.
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return "";
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

std::string DefaultToolDir() {
  const std::string folder = ExtractFileDir(ExecutablePath());
  if (!folder.empty() && !IsInstalledProgramsFolder(folder) &&
      ::access(folder.c_str(), W_OK) == 0) {
    return folder;
  }
  std::string cache;
  // A relative XDG_CACHE_HOME is passed over; without HOME the cache goes under /tmp.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/') {
    cache = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    cache = std::string(home) + "/.cache";
  } else {
    cache = "/tmp";
  }
  const std::string tool = cache + "/popuran";
  // A folder that cannot be created raises nothing, so the returned path may not exist.
  ForceDirectories(tool);
  return tool;
}

}  // namespace popuran
