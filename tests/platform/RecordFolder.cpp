// A stand-in companion program for the tests: writes the folder it was started in, as UTF-8,
// into the file that POPURAN_RECORD_FOLDER names.
#include <windows.h>

#include <string>

int main() {
  wchar_t record[MAX_PATH * 4];
  if (::GetEnvironmentVariableW(L"POPURAN_RECORD_FOLDER", record, MAX_PATH * 4) == 0) return 1;
  wchar_t folder[MAX_PATH * 4];
  const DWORD length = ::GetCurrentDirectoryW(MAX_PATH * 4, folder);
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, folder, static_cast<int>(length), nullptr, 0,
                                          nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, folder, static_cast<int>(length), utf8.data(), bytes, nullptr,
                        nullptr);
  const HANDLE file = ::CreateFileW(record, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  ::WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  ::CloseHandle(file);
  return 0;
}
