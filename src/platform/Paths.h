// File-name routines. The pure ones come in two flavours so that both Windows-style and
// POSIX-style paths can be checked on any machine; the native flavour is used at run time.
#pragma once

#include <string>

namespace popuran {

enum class TPathFlavour { Windows, Posix };

#ifdef _WIN32
inline constexpr TPathFlavour kNativeFlavour = TPathFlavour::Windows;
#else
inline constexpr TPathFlavour kNativeFlavour = TPathFlavour::Posix;
#endif

// The separator between folders: "\" or "/".
char PathSeparator(TPathFlavour flavour = kNativeFlavour);

// The name inside the folder: folder, a separator, name. A folder that already ends in a
// separator (a root such as "/" or "C:\") gets none added; an empty folder gives the name alone.
std::string JoinPath(const std::string& folder, const std::string& name,
                     TPathFlavour flavour = kNativeFlavour);

// A path as typed or pasted: without the double quotes around it that a copied path brings
// ("C:\Games\TH2Data.000", as a file manager's "copy as path" gives it), and without the blanks
// outside them. A double quote cannot be part of a Windows file name. Anything else is kept as
// it is.
std::string UnquotedPath(const std::string& typed);

// Replaces the extension (from the last "." that stands after the last separator or drive
// colon) with ext, or appends ext when there is none.
std::string ChangeFileExt(const std::string& path, const std::string& ext,
                          TPathFlavour flavour = kNativeFlavour);

// The path up to its last separator, without it; a root keeps its separator ("C:\", "/").
std::string ExtractFileDir(const std::string& path, TPathFlavour flavour = kNativeFlavour);

// True only when a file of that name exists; a folder gives false.
bool FileExists(const std::string& path);

// True when both paths name one existing file, however they are spelt: compared by the file's
// identity (device and inode, or volume and file index), so a hard link or another spelling of
// the same name counts. False when either does not exist.
bool SameFile(const std::string& a, const std::string& b);

// True when a folder of that name exists.
bool DirectoryExists(const std::string& path);

// Creates every missing folder of the path, outermost first; a trailing separator is ignored.
// A folder that cannot be created is passed over without an error.
void ForceDirectories(const std::string& path);

// Creates one folder whose parent exists; false when it could not be made.
bool MakeDirectory(const std::string& path);

// The path made absolute against the current folder; an absolute path stays as it is.
std::string AbsolutePath(const std::string& path);

// The full path of the running executable ("" when the system does not say).
std::string ExecutablePath();

// True for a folder that holds installed programs: one named "bin" (in any case on Windows), as
// under /usr, /usr/local, ~/.local or any other prefix a program is installed into. Programs
// share it, so a program's intermediate files do not belong there, even where it can be
// written (by root, or in the user's own ~/.local/bin).
bool IsInstalledProgramsFolder(const std::string& folder, TPathFlavour flavour = kNativeFlavour);

// The folder for the intermediate files when none is given: the executable's folder, or, for an
// installed program (a folder that cannot be written, or one that IsInstalledProgramsFolder
// names), $XDG_CACHE_HOME/popuran (~/.cache/popuran) or, on Windows, %LOCALAPPDATA%\popuran,
// created when missing.
std::string DefaultToolDir();

// The current folder of the process.
std::string CurrentDir();

}  // namespace popuran
