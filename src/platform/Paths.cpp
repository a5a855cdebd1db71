#include "platform/Paths.h"

#include <string>

namespace popuran {

char PathSeparator(TPathFlavour flavour) {
  return flavour == TPathFlavour::Windows ? '\\' : '/';
}

// An empty folder yields just the name, and no separator is doubled: JoinPath("a/", "b") gives
// "a/b".
std::string JoinPath(const std::string& folder, const std::string& name, TPathFlavour flavour) {
  const char separator = PathSeparator(flavour);
  if (folder.empty() || folder.back() == separator) return folder + name;
  return folder + separator + name;
}

std::string UnquotedPath(const std::string& typed) {
  const auto first = typed.find_first_not_of(" \t");
  const auto last = typed.find_last_not_of(" \t");
  // Only one pair of quotes around the trimmed text is removed: `  "x y"  ` becomes `x y`. A lone
  // `"` is kept, since last - first is 0.
  if (first == std::string::npos || last - first < 1 || typed[first] != '"' || typed[last] != '"') {
    return typed;
  }
  return typed.substr(first + 1, last - first - 1);
}

namespace {
bool IsDelimiter(char c, TPathFlavour flavour) {
  return flavour == TPathFlavour::Windows ? (c == '\\' || c == ':') : c == '/';
}

// Index of the last character of path that is one of the delimiters, or npos.
std::size_t LastDelimiter(const std::string& path, TPathFlavour flavour, bool withDot) {
  // Counts down with i-- > 0, so an empty path gives npos without underflow.
  for (std::size_t i = path.size(); i-- > 0;) {
    if (IsDelimiter(path[i], flavour) || (withDot && path[i] == '.')) return i;
  }
  return std::string::npos;
}
}  // namespace

std::string ChangeFileExt(const std::string& path, const std::string& ext, TPathFlavour flavour) {
  const std::size_t at = LastDelimiter(path, flavour, true);
  // A dot in a folder name is ignored because the delimiter after it is found first: "a.b/c" with
  // ".txt" gives "a.b/c.txt".
  if (at == std::string::npos || path[at] != '.') return path + ext;
  return path.substr(0, at) + ext;
}

std::string ExtractFileDir(const std::string& path, TPathFlavour flavour) {
  std::size_t at = LastDelimiter(path, flavour, false);
  if (at == std::string::npos) return "";
  // Drop the separator itself unless it is the root's: at the very start, or after a drive
  // colon or another separator.
  const char separator = PathSeparator(flavour);
  // For example, "/a/b" gives "/a", "/a" gives "/", "C:\a" gives "C:\" and "C:a" gives "C:".
  if (at > 0 && path[at] == separator && !IsDelimiter(path[at - 1], flavour))
    return path.substr(0, at);
  return path.substr(0, at + 1);
}

bool IsInstalledProgramsFolder(const std::string& folder, TPathFlavour flavour) {
  std::size_t end = folder.size();
  while (end > 0 && folder[end - 1] == PathSeparator(flavour)) --end;
  const std::size_t at = LastDelimiter(folder.substr(0, end), flavour, false);
  const std::size_t start = at == std::string::npos ? 0 : at + 1;
  const std::string name = folder.substr(start, end - start);
  if (flavour == TPathFlavour::Posix) return name == "bin";
  return name.size() == 3 && (name[0] | 0x20) == 'b' && (name[1] | 0x20) == 'i' &&
         (name[2] | 0x20) == 'n';
}

void ForceDirectories(const std::string& path) {
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == PathSeparator()) folder.pop_back();
  if (folder.empty() || DirectoryExists(folder)) return;
  const std::string parent = ExtractFileDir(folder);
  if (!parent.empty() && parent != folder) ForceDirectories(parent);
  MakeDirectory(folder);  // a failure shows later, when a file there cannot be made
}

}  // namespace popuran
