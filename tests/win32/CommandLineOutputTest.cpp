// The window program's answer to --help and --version: the built program answers through a pipe
// without opening its window, and the answer takes the first channel there is (the standard
// output, the console the program was started from, a message box).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLineAnswer.h"
#include "platform/Paths.h"
#include "platform/Utf16.h"
#include "win32/CommandLineOutput.h"

namespace popuran::win32 {
namespace {

struct TPipe {
  TOwnedHandle Read;
  TOwnedHandle Write;
};

TPipe MakePipe(bool inheritWriteEnd) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, inheritWriteEnd ? TRUE : FALSE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!::CreatePipe(&read, &write, &inherit, 0)) return {};
  return {TOwnedHandle(read), TOwnedHandle(write)};
}

// What is waiting in a pipe, without blocking.
std::string PipeContents(HANDLE read) {
  DWORD available = 0;
  if (!::PeekNamedPipe(read, nullptr, 0, nullptr, &available, nullptr) || available == 0) return "";
  std::string bytes(available, '\0');
  DWORD got = 0;
  ::ReadFile(read, bytes.data(), available, &got, nullptr);
  bytes.resize(got);
  return bytes;
}

struct TRun {
  bool Finished;
  DWORD ExitCode;
  std::string Output;
};

// Runs the window program with its standard output and error on a pipe. A program that opens
// its window does not finish, and is ended after the time limit.
TRun RunWindowProgram(const std::string& arguments) {
  const std::string path = JoinPath(ExtractFileDir(ExecutablePath()), POPURAN_WINDOW_EXE);
  std::wstring commandLine = L"\"" + Utf8ToWide(path) + L"\" " + Utf8ToWide(arguments);
  TPipe pipe = MakePipe(true);
  if (!pipe.Read) return {false, 0, ""};
  ::SetHandleInformation(pipe.Read.get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = pipe.Write.get();
  startup.hStdError = pipe.Write.get();
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
    return {false, 0, ""};
  }
  const TOwnedHandle processHandle(process.hProcess);
  const TOwnedHandle threadHandle(process.hThread);
  pipe.Write.reset();
  TRun run{::WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0, 0, ""};
  if (!run.Finished) ::TerminateProcess(process.hProcess, 99);
  ::GetExitCodeProcess(process.hProcess, &run.ExitCode);
  run.Output = PipeContents(pipe.Read.get());
  return run;
}

TEST(WindowProgramCommandLine, HelpAndVersionAreWrittenToThePipeWithoutAWindow) {
  const struct {
    const char* arguments;
    std::string output;
  } cases[] = {
      {"--version", std::string("popuran ") + POPURAN_VERSION + "\n"},
      {"--help", *CommandLineAnswer({"--help"})},
      {"-h", *CommandLineAnswer({"--help"})},
  };
  for (const auto& c : cases) {
    const TRun run = RunWindowProgram(c.arguments);
    ASSERT_TRUE(run.Finished) << c.arguments << ": the program did not end (a window opened?)";
    EXPECT_EQ(run.ExitCode, 0u) << c.arguments;
    EXPECT_EQ(run.Output, c.output) << c.arguments;
  }
  EXPECT_NE(cases[1].output.find("usage: popuran [--help | --version]\n"), std::string::npos);
}

// A screen buffer of this process's console, which stands in for the console of the process
// that started the program. Null when the process can have no console.
TOwnedHandle ConsoleBuffer() {
  DWORD mode = 0;
  const HANDLE output =
      ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  const TOwnedHandle existing(output == INVALID_HANDLE_VALUE ? nullptr : output);
  if (!existing || !::GetConsoleMode(existing.get(), &mode)) {
    // Wine leaves a process started without a terminal attached to a console it cannot use.
    // The new console would take over the standard handles, which carry the test's report.
    const DWORD kinds[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    HANDLE standard[3];
    for (int i = 0; i < 3; ++i) standard[i] = ::GetStdHandle(kinds[i]);
    ::FreeConsole();
    ::AllocConsole();
    for (int i = 0; i < 3; ++i) ::SetStdHandle(kinds[i], standard[i]);
  }
  const HANDLE buffer =
      ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  return TOwnedHandle(buffer == INVALID_HANDLE_VALUE ? nullptr : buffer);
}

// The first row of a console buffer, without the blanks that fill it.
std::wstring FirstConsoleRow(HANDLE buffer) {
  std::wstring row(80, L' ');
  DWORD read = 0;
  ::ReadConsoleOutputCharacterW(buffer, row.data(), static_cast<DWORD>(row.size()), {0, 0}, &read);
  row.resize(read);
  while (!row.empty() && row.back() == L' ') row.pop_back();
  return row;
}

TEST(WindowProgramCommandLine, TheAnswerTakesTheFirstChannelThereIs) {
  enum class TWhere { None, Pipe, Console, Unwritable, MessageBox };
  const struct {
    const char* name;
    TWhere standardOutput;  // None, Pipe, Console or Unwritable (a pipe's read end)
    bool startedFromConsole;
    TWhere shown;
  } cases[] = {
      {"from Explorer", TWhere::None, false, TWhere::MessageBox},
      {"from a console", TWhere::None, true, TWhere::Console},
      {"redirected in a console", TWhere::Pipe, true, TWhere::Pipe},
      {"given a console as output", TWhere::Console, false, TWhere::Console},
      {"given an output it cannot write", TWhere::Unwritable, false, TWhere::MessageBox},
      {"given an output it cannot write, from a console", TWhere::Unwritable, true,
       TWhere::Console},
  };
  // Japanese, to show that the console gets the text as UTF-16 whatever its code page.
  const std::string text = "ぽぷらん 1\n";
  for (const auto& c : cases) {
    const TPipe pipe = MakePipe(false);
    const TOwnedHandle console = ConsoleBuffer();
    if (!console) GTEST_SKIP() << "no console in this process";
    const UINT codePage = ::GetConsoleOutputCP();
    std::vector<std::wstring> boxes;
    int consoleAttaches = 0;

    TAnswerChannels channels;
    channels.StandardOutput = c.standardOutput == TWhere::Pipe         ? pipe.Write.get()
                              : c.standardOutput == TWhere::Console    ? console.get()
                              : c.standardOutput == TWhere::Unwritable ? pipe.Read.get()
                                                                       : nullptr;
    channels.ParentConsole = [&] {
      ++consoleAttaches;
      HANDLE copy = nullptr;
      if (c.startedFromConsole) {
        ::DuplicateHandle(::GetCurrentProcess(), console.get(), ::GetCurrentProcess(), &copy, 0,
                          FALSE, DUPLICATE_SAME_ACCESS);
      }
      return TOwnedHandle(copy);
    };
    channels.MessageBox = [&](HWND owner, const std::wstring& shown, const std::wstring& caption,
                              UINT flags) {
      EXPECT_EQ(owner, nullptr);
      EXPECT_EQ(WideToUtf8(caption), "ぽぷらん");
      EXPECT_EQ(flags, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
      boxes.push_back(shown);
      return IDOK;
    };

    ShowCommandLineAnswer(text, channels);
    EXPECT_EQ(PipeContents(pipe.Read.get()), c.shown == TWhere::Pipe ? "ぽぷらん 1\n" : "")
        << c.name;
    EXPECT_EQ(FirstConsoleRow(console.get()), c.shown == TWhere::Console ? L"ぽぷらん 1" : L"")
        << c.name;
    EXPECT_EQ(boxes, c.shown == TWhere::MessageBox ? std::vector<std::wstring>{L"ぽぷらん 1\n"}
                                                   : std::vector<std::wstring>{})
        << c.name;
    // The console of the caller is only attached to when the standard output takes nothing.
    const bool outputTakes =
        c.standardOutput == TWhere::Pipe || c.standardOutput == TWhere::Console;
    EXPECT_EQ(consoleAttaches, outputTakes ? 0 : 1) << c.name;
    EXPECT_EQ(::GetConsoleOutputCP(), codePage) << c.name;
  }
}

}  // namespace
}  // namespace popuran::win32
