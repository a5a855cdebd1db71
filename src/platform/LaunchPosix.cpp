// Starting a program on POSIX systems: fork, setsid, exec; a Windows executable goes through wine.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/Launch.h"
#include "platform/Paths.h"

namespace popuran {

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return "";
  std::string list = path;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    const std::string folder = end > start ? list.substr(start, end - start) : ".";
    const std::string candidate = JoinPath(folder, name);
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

namespace {
bool IsWindowsExecutable(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  char magic[2] = {};
  return file.read(magic, 2) && magic[0] == 'M' && magic[1] == 'Z';
}
}  // namespace

bool StartProgram(const std::string& executablePath) {
  const std::string program = AbsolutePath(executablePath);
  std::vector<std::string> arguments;
  if (IsWindowsExecutable(program)) {
    const std::string wine = FindOnPath("wine");
    if (wine.empty()) return false;
    arguments = {wine, program};
  } else {
    arguments = {program};
  }
  const std::string folder = ExtractFileDir(program);
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The program's start is told back through a pipe that closes on exec: end of file when it
  // started, the error's number when the folder or the exec failed.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return false;
  // Two forks, so the program is nobody's child here and leaves no zombie behind.
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  if (child == 0) {
    ::close(report[0]);
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild < 0) ::_exit(1);
    if (grandchild == 0) {
      if (::chdir(folder.c_str()) == 0) ::execv(argv[0], argv.data());
      const int error = errno;
      [[maybe_unused]] const ssize_t n = ::write(report[1], &error, sizeof error);
      ::_exit(127);
    }
    ::_exit(0);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t n;
  do {
    n = ::read(report[0], &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  return n == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace popuran
