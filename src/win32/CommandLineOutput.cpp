/*
 * Gathers three ways to show a command-line answer and tries them in turn. SystemAnswerChannels
 * takes the standard output handle, a deferred opener for the parent's console and the message
 * box. ShowCommandLineAnswer writes to the first of these that takes the whole text, falling
 * through on any failed or short write.
 */
#include "win32/CommandLineOutput.h"

#include <limits>

#include "app/Messages.h"
#include "platform/Utf16.h"

namespace popuran::win32 {

namespace {
// GetConsoleMode succeeds only on a console handle, so this tells a console from a file or pipe.
bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return ::GetConsoleMode(handle, &mode) != FALSE;
}

bool WriteToConsole(HANDLE console, const std::wstring& text) {
  DWORD written = 0;
  // A length beyond DWORD cannot go in one call and counts as a failure, as does a short write, so
  // the caller moves on.
  return text.size() <= std::numeric_limits<DWORD>::max() &&
         ::WriteConsoleW(console, text.data(), static_cast<DWORD>(text.size()), &written,
                         nullptr) &&
         written == text.size();
}

bool WriteToFile(HANDLE file, const std::string& bytes) {
  DWORD written = 0;
  return bytes.size() <= std::numeric_limits<DWORD>::max() &&
         ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}
}  // namespace

TAnswerChannels SystemAnswerChannels() {
  TAnswerChannels channels;
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  channels.StandardOutput = output == INVALID_HANDLE_VALUE ? nullptr : output;
  // Attaching happens only when this is called, so an answer taken by the standard output never
  // attaches the program to a console.
  channels.ParentConsole = [] {
    if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return TOwnedHandle();
    // The console's own output buffer, whatever the standard handles were set to.
    const HANDLE console =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    return TOwnedHandle(console == INVALID_HANDLE_VALUE ? nullptr : console);
  };
  channels.MessageBox = SystemMessageBox();
  return channels;
}

void ShowCommandLineAnswer(const std::string& text, const TAnswerChannels& channels) {
  const HANDLE output = channels.StandardOutput;
  // A handle of unknown type is passed over without trying to write.
  if (output != nullptr && ::GetFileType(output) != FILE_TYPE_UNKNOWN) {
    const bool written =
        IsConsole(output) ? WriteToConsole(output, Utf8ToWide(text)) : WriteToFile(output, text);
    if (written) return;
  }
  if (channels.ParentConsole) {
    const TOwnedHandle console = channels.ParentConsole();
    if (console && WriteToConsole(console.get(), Utf8ToWide(text))) return;
  }
  channels.MessageBox(nullptr, Utf8ToWide(text), Utf8ToWide(kMessageCaption),
                      MB_OK | MB_ICONINFORMATION);
}

}  // namespace popuran::win32
