#include "cli/ConsoleUi.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <string_view>

#include "app/ConversionRun.h"
#include "cli/CommandLine.h"
#include "platform/Console.h"
#include "platform/Launch.h"

namespace popuran::cli {

TConsoleUi::TConsoleUi(std::string source, std::string dest, std::istream& in, std::ostream& out,
                       std::ostream& err)
    : FSource(std::move(source)), FDest(std::move(dest)), FIn(in), FOut(out), FErr(err) {}

namespace {
// A message's CR LF pairs become the console's line breaks.
std::string ConsoleLines(const std::string& text) {
  std::string lines;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines += text[i];
  }
  return lines;
}
}  // namespace

bool TConsoleUi::Ask(TQuestion question, const std::string& text) {
  FOut << ConsoleLines(text) << '\n' << std::flush;
  const bool yes = Answer(question);
  if (question == TQuestion::ConfirmRun) {
    if (!yes) {
      FOut << "  (cancelled: nothing was done)\n" << std::flush;
    } else if (FOnConfirmed) {
      FOnConfirmed();
    }
  }
  return yes;
}

void TConsoleUi::Tell(TNotice, const std::string& text) {
  // Every notice is a problem or an error: stderr, so that stdout keeps the run's own lines.
  FErr << ConsoleLines(text) << '\n' << std::flush;
}

// A question answered by an option says so on the next line, so that a transcript shows why
// nothing was asked.
bool TConsoleUi::Answer(TQuestion question) {
  if (question == TQuestion::ConfirmRun && FConfirm) {
    FOut << "  (--yes: answered with OK)\n" << std::flush;
    return true;
  }
  if (question == TQuestion::StartCompanion && FLaunch.has_value()) {
    FOut << (*FLaunch ? "  (--launch: the companion is started)\n"
                      : "  (--no-launch: the companion is not started)\n")
         << std::flush;
    return *FLaunch;
  }
  return ReadAnswer();
}

namespace {

// The answer without the spaces around it: ASCII ones, and the ideographic space that a Japanese
// input method may leave.
std::string Trimmed(std::string_view line) {
  constexpr std::string_view kIdeographicSpace = "\u3000";
  const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (true) {
    if (!line.empty() && space(line.front())) {
      line.remove_prefix(1);
    } else if (line.starts_with(kIdeographicSpace)) {
      line.remove_prefix(kIdeographicSpace.size());
    } else if (!line.empty() && space(line.back())) {
      line.remove_suffix(1);
    } else if (line.ends_with(kIdeographicSpace)) {
      line.remove_suffix(kIdeographicSpace.size());
    } else {
      return std::string(line);
    }
  }
}

}  // namespace

bool TConsoleUi::ReadAnswer() {
  FOut << "[y/N] " << std::flush;
  std::string line;
  const bool read = static_cast<bool>(std::getline(FIn, line));
  // A terminal shows the answer as it is typed; from a pipe or a file it is shown here, so the
  // output reads the same.
  if (&FIn != &std::cin || !StandardInputIsTerminal()) FOut << line << '\n' << std::flush;
  if (!read) return false;
  line = Trimmed(line);
  if (line == "はい") return true;
  std::transform(line.begin(), line.end(), line.begin(),
                 [](unsigned char c) { return static_cast<char>(c < 0x80 ? std::tolower(c) : c); });
  return line == "y" || line == "yes" || line == "ok";
}

void TConsoleUi::StartProgram(const std::string& executablePath) {
  FStarted = executablePath;
  // The window says nothing when the companion does not start; a console can say it without
  // getting in the way, and the run itself has still done its work.
  if (FStartsPrograms && !popuran::StartProgram(executablePath)) {
    FErr << kProgramName << ": warning: the companion program " << executablePath
         << " could not be started\n"
         << std::flush;
  }
}

}  // namespace popuran::cli
