// hold-file PATH EVENT MILLISECONDS: opens PATH as an image viewer or a preview pane would
// (reading, shared for reading and writing but not for deleting), signals the named event once it
// holds the file, and lets go after MILLISECONDS (or when it is ended). The tests use it as
// "another program" that holds one of a set's files.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 2;
  const HANDLE file = ::CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  const HANDLE held = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
  if (held == nullptr) return 1;
  ::SetEvent(held);
  ::CloseHandle(held);
  ::Sleep(static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10)));
  ::CloseHandle(file);
  return 0;
}
