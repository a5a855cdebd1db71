// The version resources of the two Windows programs, as Windows reads them from the files: the
// project's version in the fixed part and in the strings Explorer shows, and the right names.
#include <gtest/gtest.h>
#include <windows.h>
// after windows.h, which it needs
#include <winver.h>

#include <string>
#include <vector>

#include "platform/Paths.h"
#include "platform/Utf16.h"

namespace popuran {
namespace {

struct TProgram {
  const char* relativePath;  // from this test's folder
  const char* fileName;
};

// A string of the resource's US English Unicode block, or "" when it has none.
std::string StringValue(const std::vector<char>& info, const char* name) {
  const std::wstring key = L"\\StringFileInfo\\040904B0\\" + Utf8ToWide(name);
  void* value = nullptr;
  UINT length = 0;
  if (!::VerQueryValueW(info.data(), key.c_str(), &value, &length) || length == 0) return "";
  return WideToUtf8(std::wstring(static_cast<const wchar_t*>(value), length - 1));
}

TEST(VersionResource, EachProgramCarriesTheProjectsVersion) {
  const TProgram programs[] = {
      {POPURAN_WINDOW_EXE, "popuran.exe"},
      {POPURAN_CLI_EXE, "popuran-cli.exe"},
  };
  const std::string folder = ExtractFileDir(ExecutablePath());
  for (const TProgram& program : programs) {
    const std::wstring path = Utf8ToWide(JoinPath(folder, program.relativePath));
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), nullptr);
    ASSERT_NE(size, 0u) << program.fileName << ": no version resource";
    std::vector<char> info(size);
    ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, size, info.data())) << program.fileName;

    void* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", &fixed, &length)) << program.fileName;
    const auto* version = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    EXPECT_EQ(version->dwFileVersionMS, DWORD{POPURAN_VERSION_MAJOR << 16 | POPURAN_VERSION_MINOR});
    EXPECT_EQ(version->dwFileVersionLS, DWORD{POPURAN_VERSION_PATCH << 16});
    EXPECT_EQ(version->dwProductVersionMS, version->dwFileVersionMS);
    EXPECT_EQ(version->dwFileType, DWORD{VFT_APP});

    EXPECT_EQ(StringValue(info, "FileVersion"), POPURAN_VERSION) << program.fileName;
    EXPECT_EQ(StringValue(info, "ProductVersion"), POPURAN_VERSION) << program.fileName;
    EXPECT_EQ(StringValue(info, "ProductName"), "popuran") << program.fileName;
    EXPECT_EQ(StringValue(info, "OriginalFilename"), program.fileName);
    EXPECT_NE(StringValue(info, "FileDescription"), "") << program.fileName;
    EXPECT_NE(StringValue(info, "LegalCopyright").find("popuran authors"), std::string::npos);
  }
}

}  // namespace
}  // namespace popuran
