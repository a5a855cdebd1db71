// The wide command line and the standard streams in a Windows console.
#include <windows.h>
// after windows.h
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>

#include "platform/Console.h"
#include "platform/ConsoleBuffers.h"
#include "platform/Utf16.h"

namespace popuran {

std::vector<std::string> ProgramArguments(int, char**) {
  int count = 0;
  // LocalFree releases the array that CommandLineToArgvW allocates in one block.
  const std::unique_ptr<LPWSTR, decltype(&::LocalFree)> wide(
      ::CommandLineToArgvW(::GetCommandLineW(), &count), &::LocalFree);
  std::vector<std::string> arguments;
  if (!wide) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(WideToUtf8(wide.get()[i]));
  return arguments;
}

namespace {

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

// The console takes a limited amount in one call; a surrogate pair stays within one call, so
// that its halves are not shown as two wrong characters.
void WriteToConsole(HANDLE console, std::wstring_view text) {
  constexpr std::size_t kMostPerCall = 8192;
  while (!text.empty()) {
    std::size_t count = std::min(text.size(), kMostPerCall);
    if (count < text.size() && text[count - 1] >= 0xD800 && text[count - 1] <= 0xDBFF) --count;
    DWORD written = 0;
    if (!::WriteConsoleW(console, text.data(), static_cast<DWORD>(count), &written, nullptr) ||
        written == 0) {
      return;
    }
    text.remove_prefix(std::min<std::size_t>(written, text.size()));
  }
}

// What the console gives next: a line as typed, or a part of a long one; nothing at the end
// of the input.
std::wstring ReadFromConsole(HANDLE console) {
  std::wstring piece(1024, L'\0');
  DWORD read = 0;
  if (!::ReadConsoleW(console, piece.data(), static_cast<DWORD>(piece.size()), &read, nullptr)) {
    read = 0;
  }
  piece.resize(read);
  return piece;
}

// A buffer in a standard stream's place for as long as it lives.
class TStreamBufSwap {
 public:
  TStreamBufSwap(std::ios& stream, std::unique_ptr<std::streambuf> buffer)
      : FStream(stream), FBuffer(std::move(buffer)), FOriginal(stream.rdbuf(FBuffer.get())) {}
  // The stream gets its own buffer back before this one goes, so that nothing written later
  // lands in a buffer that is gone; what this one still holds is written as it goes.
  ~TStreamBufSwap() { FStream.rdbuf(FOriginal); }

  TStreamBufSwap(const TStreamBufSwap&) = delete;
  TStreamBufSwap& operator=(const TStreamBufSwap&) = delete;

 private:
  std::ios& FStream;
  std::unique_ptr<std::streambuf> FBuffer;
  std::streambuf* FOriginal;
};

// The standard streams while the program runs. The C runtime would turn the text into the
// console's code page, which shows Japanese only when that page happens to be the right one;
// changing the page instead would leave it changed for the programs run after this one in the
// same console. To a pipe or a file the C runtime writes in binary, so that the UTF-8 bytes
// arrive as written, line breaks too.
class TStandardStreams {
 public:
  TStandardStreams() {
    Prepare(std::cout, stdout, STD_OUTPUT_HANDLE, FOut);
    Prepare(std::cerr, stderr, STD_ERROR_HANDLE, FErr);
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    if (IsConsole(input)) {
      FIn.emplace(std::cin,
                  std::make_unique<TUtf16InputBuf>([input] { return ReadFromConsole(input); }));
    } else {
      Binary(stdin);
    }
  }

 private:
  static void Binary(std::FILE* file) {
    if (const int descriptor = ::_fileno(file); descriptor >= 0) {
      ::_setmode(descriptor, _O_BINARY);
    }
  }
  static void Prepare(std::ostream& stream, std::FILE* file, DWORD which,
                      std::optional<TStreamBufSwap>& swap) {
    const HANDLE handle = ::GetStdHandle(which);
    if (IsConsole(handle)) {
      stream.flush();
      swap.emplace(stream, std::make_unique<TUtf16OutputBuf>(
                               [handle](std::wstring_view text) { WriteToConsole(handle, text); }));
    } else {
      std::fflush(file);
      Binary(file);
    }
  }

  std::optional<TStreamBufSwap> FOut;
  std::optional<TStreamBufSwap> FErr;
  std::optional<TStreamBufSwap> FIn;
};

}  // namespace

void PrepareConsole() {
  // Kept until the program exits, however it exits, and then written out.
  static const TStandardStreams streams;
}

bool StandardInputIsTerminal() {
  return IsConsole(::GetStdHandle(STD_INPUT_HANDLE));
}

bool ConsoleClosesWithProgram() {
  DWORD processes[2];
  return ::GetConsoleProcessList(processes, 2) == 1;
}

void WaitForKeyPress() {
  // The console's own input, even when standard input comes from elsewhere.
  const HANDLE console =
      ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return;
  const std::unique_ptr<void, decltype(&::CloseHandle)> input(console, &::CloseHandle);
  INPUT_RECORD record;
  DWORD read = 0;
  while (::ReadConsoleInputW(input.get(), &record, 1, &read) && read == 1) {
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
  }
}

}  // namespace popuran
