// popuran-cli.exe in a real Windows console: what the screen shows, what typed answers do, the
// console's code pages after the program, and the program opened on its own. Each test gets a
// console of its own and reads it back; under wine the console needs an X display.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Messages.h"
#include "cli/Commands.h"
#include "platform/Paths.h"
#include "platform/Utf16.h"
#include "support/TempDir.h"

namespace popuran {
namespace {

using namespace std::chrono_literals;

// A console's code page for Japanese; a program that changed it to UTF-8 would leave a later
// Shift-JIS batch file misread.
constexpr UINT kJapaneseCodePage = 932;

struct THandleCloser {
  void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using THandle = std::unique_ptr<void, THandleCloser>;

THandle OpenInheritable(const wchar_t* name) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE handle =
      ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, OPEN_EXISTING, 0, nullptr);
  return THandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

std::string CliPath() {
  return JoinPath(ExtractFileDir(ExecutablePath()), POPURAN_CLI_EXE);
}

std::wstring CommandLine(const std::vector<std::string>& args) {
  std::wstring line = L"\"" + Utf8ToWide(CliPath()) + L"\"";
  for (const std::string& arg : args) line += L" \"" + Utf8ToWide(arg) + L"\"";
  return line;
}

// popuran-cli.exe started with the given standard handles (or none, then it finds its
// console's own) in the given folder.
struct TChild {
  THandle Process;

  TChild(const std::vector<std::string>& args, const std::string& folder, DWORD flags, HANDLE input,
         HANDLE output, HANDLE error) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (output != nullptr) {
      startup.dwFlags = STARTF_USESTDHANDLES;
      startup.hStdInput = input;
      startup.hStdOutput = output;
      startup.hStdError = error;
    }
    PROCESS_INFORMATION process{};
    std::wstring line = CommandLine(args);
    const std::wstring dir = Utf8ToWide(folder);
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr, dir.c_str(),
                          &startup, &process)) {
      ADD_FAILURE() << "CreateProcess failed: " << ::GetLastError();
      return;
    }
    ::CloseHandle(process.hThread);
    Process.reset(process.hProcess);
  }

  // A program that hangs is ended with its test.
  ~TChild() {
    if (RunningAfter(0ms)) ::TerminateProcess(Process.get(), 99);
  }
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;

  bool RunningAfter(std::chrono::milliseconds time) const {
    return Process &&
           ::WaitForSingleObject(Process.get(), static_cast<DWORD>(time.count())) == WAIT_TIMEOUT;
  }
  // The exit status; nothing when the program had to be ended after the time given.
  std::optional<DWORD> Wait(std::chrono::milliseconds time) const {
    if (!Process) return std::nullopt;
    if (RunningAfter(time)) {
      ::TerminateProcess(Process.get(), 99);
      return std::nullopt;
    }
    DWORD status = 0;
    ::GetExitCodeProcess(Process.get(), &status);
    return status;
  }
};

// A pipe whose writing end a child inherits, large enough for what the program writes to it
// while the test waits for the program to end; Drain() then reads it.
struct TPipe {
  THandle Read;
  THandle Write;

  TPipe() {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!::CreatePipe(&read, &write, &inherit, 1 << 16)) ADD_FAILURE() << "CreatePipe failed";
    ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    Read.reset(read);
    Write.reset(write);
  }
  std::string Drain() {
    Write.reset();
    std::string bytes;
    char chunk[4096];
    DWORD count = 0;
    while (::ReadFile(Read.get(), chunk, sizeof chunk, &count, nullptr) && count > 0) {
      bytes.append(chunk, count);
    }
    return bytes;
  }
};

// Key presses for text typed at the console.
void Type(HANDLE input, const std::wstring& text) {
  std::vector<INPUT_RECORD> records;
  for (const wchar_t c : text) {
    for (const BOOL down : {TRUE, FALSE}) {
      INPUT_RECORD record{};
      record.EventType = KEY_EVENT;
      record.Event.KeyEvent.bKeyDown = down;
      record.Event.KeyEvent.wRepeatCount = 1;
      record.Event.KeyEvent.wVirtualKeyCode = c == L'\r' ? VK_RETURN : 0;
      record.Event.KeyEvent.uChar.UnicodeChar = c;
      records.push_back(record);
    }
  }
  DWORD written = 0;
  ASSERT_TRUE(
      ::WriteConsoleInputW(input, records.data(), static_cast<DWORD>(records.size()), &written));
  ASSERT_EQ(written, records.size());
}

// The screen's lines without the spaces that fill them out, as UTF-8.
std::string Screen(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(output, &info)) return "";
  const auto width = static_cast<std::size_t>(info.dwSize.X);
  std::wstring cells(width * static_cast<std::size_t>(info.dwSize.Y), L' ');
  DWORD read = 0;
  if (!::ReadConsoleOutputCharacterW(output, cells.data(), static_cast<DWORD>(cells.size()),
                                     COORD{0, 0}, &read)) {
    return "";
  }
  cells.resize(read);
  std::wstring lines;
  for (std::size_t row = 0; row * width < cells.size(); ++row) {
    std::wstring line = cells.substr(row * width, width);
    line.erase(line.find_last_not_of(L' ') + 1);
    lines += line + L'\n';
  }
  lines.erase(lines.find_last_not_of(L'\n') + 1);
  return WideToUtf8(lines);
}

// Each test in a console of its own, made for the test and set to the Japanese code page.
class WindowsConsole : public testing::Test {
 protected:
  void SetUp() override {
    ::FreeConsole();
    if (!::AllocConsole() || ::GetConsoleWindow() == nullptr) {
      GTEST_SKIP() << "no console can be made here (under wine it needs an X display)";
    }
    ::SetConsoleOutputCP(kJapaneseCodePage);
    ::SetConsoleCP(kJapaneseCodePage);
    FInput = OpenInheritable(L"CONIN$");
    FOutput = OpenInheritable(L"CONOUT$");
    ASSERT_TRUE(FInput && FOutput);
  }
  void TearDown() override {
    FInput.reset();
    FOutput.reset();
    ::FreeConsole();
  }

  // Runs popuran-cli.exe in the console and gives its exit status.
  std::optional<DWORD> RunInConsole(const std::vector<std::string>& args) {
    const TChild child(args, FDir.Path().string(), 0, FInput.get(), FOutput.get(), FOutput.get());
    return child.Wait(60s);
  }

  void ExpectCodePagesUnchanged() {
    EXPECT_EQ(::GetConsoleOutputCP(), kJapaneseCodePage);
    EXPECT_EQ(::GetConsoleCP(), kJapaneseCodePage);
  }

  test::TTempDir FDir;
  THandle FInput;
  THandle FOutput;
};

TEST_F(WindowsConsole, JapaneseShowsOnTheScreenAndTheCodePagesStay) {
  const std::vector<std::string> args = {"convert", "--yes", "--no-launch", "無い.000", "無い.exe"};
  ASSERT_TRUE(RunInConsole(args).has_value());
  const std::string screen = Screen(FOutput.get());
  EXPECT_NE(screen.find(std::string(kIndexNotFoundText) + "\n  looked for: 無い.000"),
            std::string::npos)
      << screen;
  ExpectCodePagesUnchanged();

  // Into a pipe the same text goes as its UTF-8 bytes, line breaks as written.
  TPipe pipe;
  const TChild child(args, FDir.Path().string(), 0, FInput.get(), pipe.Write.get(),
                     pipe.Write.get());
  ASSERT_TRUE(child.Wait(60s).has_value());
  const std::string bytes = pipe.Drain();
  EXPECT_NE(bytes.find(std::string(kIndexNotFoundText) + "\n  looked for: 無い.000\n"),
            std::string::npos)
      << bytes;
  ExpectCodePagesUnchanged();
}

// The answer to the conversion's question, typed before the program asks.
TEST_F(WindowsConsole, AnswersTypedInTheConsoleArriveAsTyped) {
  {
    TPipe pipe;
    const TChild demo({"demo", "デモ"}, FDir.Path().string(), 0, nullptr, pipe.Write.get(),
                      pipe.Write.get());
    ASSERT_EQ(demo.Wait(120s), std::optional<DWORD>(cli::kExitOk)) << pipe.Drain();
  }
  const struct {
    std::wstring typed;
    std::optional<DWORD> status;
    std::string shown;
  } cases[] = {
      {L"はい\r", cli::kExitOk, kCompletedText},
      {L"Y\r", cli::kExitOk, kCompletedText},
      {L"いいえ\r", cli::kExitCancelled, "(cancelled: nothing was done)"},
  };
  for (const auto& c : cases) {
    const std::string typed = WideToUtf8(c.typed);
    ::FlushConsoleInputBuffer(FInput.get());
    Type(FInput.get(), c.typed);
    EXPECT_EQ(RunInConsole({"convert", "--no-launch", "--work-dir", "作業", "デモ/TH2Data.000",
                            "デモ/Kobitone/Kobitone.exe"}),
              c.status)
        << typed;
    const std::string screen = Screen(FOutput.get());
    // The answer shows once, as the console echoed it.
    const std::string answer = typed.substr(0, typed.size() - 1);
    EXPECT_NE(screen.find("[y/N] " + answer + "\n"), std::string::npos) << typed << screen;
    EXPECT_NE(screen.find(c.shown), std::string::npos) << typed << screen;
    ExpectCodePagesUnchanged();
    // The next case on a clear screen.
    DWORD written = 0;
    CONSOLE_SCREEN_BUFFER_INFO info;
    ::GetConsoleScreenBufferInfo(FOutput.get(), &info);
    ::FillConsoleOutputCharacterW(FOutput.get(), L' ', info.dwSize.X * info.dwSize.Y, COORD{0, 0},
                                  &written);
    ::SetConsoleCursorPosition(FOutput.get(), COORD{0, 0});
  }
}

// Opened from the desktop, the program is alone in a console of its own, which would close
// with it before its usage could be read.
TEST_F(WindowsConsole, OnItsOwnWithoutArgumentsItWaitsForAKey) {
  const std::string waitLine = "Press any key to close this window.";
  ::FreeConsole();
  // Standard output to a pipe, to see when the program waits; its console is its own.
  TPipe pipe;
  const TChild alone({}, FDir.Path().string(), CREATE_NEW_CONSOLE, nullptr, pipe.Write.get(),
                     pipe.Write.get());
  pipe.Write.reset();
  std::string output;
  char chunk[512];
  DWORD count = 0;
  while (output.find(waitLine) == std::string::npos &&
         ::ReadFile(pipe.Read.get(), chunk, sizeof chunk, &count, nullptr) && count > 0) {
    output.append(chunk, count);
  }
  ASSERT_NE(output.find(waitLine), std::string::npos) << output;
  EXPECT_NE(output.find("usage:"), std::string::npos) << output;
  EXPECT_TRUE(alone.RunningAfter(500ms)) << "did not wait";

  const DWORD id = ::GetProcessId(alone.Process.get());
  ASSERT_TRUE(::AttachConsole(id)) << ::GetLastError();
  const THandle input = OpenInheritable(L"CONIN$");
  ASSERT_TRUE(input);
  Type(input.get(), L"x");
  EXPECT_EQ(alone.Wait(30s), std::optional<DWORD>(cli::kExitUsage));

  // Not alone in its console, or with arguments, it does not wait.
  ::FreeConsole();
  ASSERT_TRUE(::AllocConsole());
  const struct {
    std::vector<std::string> args;
    DWORD flags;
    DWORD status;
  } cases[] = {
      {{}, 0, cli::kExitUsage},
      {{"--version"}, CREATE_NEW_CONSOLE, cli::kExitOk},
      {{"convert"}, CREATE_NEW_CONSOLE, cli::kExitUsage},
  };
  for (const auto& c : cases) {
    TPipe quick;
    const TChild child(c.args, FDir.Path().string(), c.flags, nullptr, quick.Write.get(),
                       quick.Write.get());
    const std::optional<DWORD> status = child.Wait(30s);
    const std::string text = quick.Drain();
    EXPECT_EQ(status, std::optional<DWORD>(c.status)) << text;
    EXPECT_EQ(text.find(waitLine), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace popuran
