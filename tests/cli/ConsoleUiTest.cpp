// How popuran-cli asks the run's questions: the answers it takes from stdin, and the lines that
// say what an option answered or that a cancel did nothing.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "app/ConversionRun.h"
#include "app/Messages.h"
#include "cli/ConsoleUi.h"

namespace popuran::cli {
namespace {

// Removes every '\r' from the expected text, so it compares equal to the console output, which
// uses "\n" alone.
std::string WithoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

TEST(ConsoleUi, QuestionsAreAnsweredAndSaySo) {
  constexpr TQuestion Confirmation = TQuestion::ConfirmRun;
  constexpr TQuestion Completed = TQuestion::StartCompanion;
  struct TCase {
    const char* name;
    TQuestion question;
    bool yes;
    std::optional<bool> launch;
    const char* input;
    bool answer;
    std::string after;  // what stdout shows after the question's own text
  };
  // Surrounding spaces, ideographic ones too, are trimmed before the answer is judged, but the
  // echo keeps them. "yes please" is declined, so the answer is matched whole. End of input echoes
  // only a newline and then cancels. --yes answers only the confirmation and --launch/--no-launch
  // answer only the completed question; either way stdin is not read. The cancel line follows only
  // a declined confirmation, never a declined completed question.
  const std::string cancelled = "  (cancelled: nothing was done)\n";
  const TCase cases[] = {
      {"y", Confirmation, false, {}, "y\n", true, "[y/N] y\n"},
      {"YES", Confirmation, false, {}, "YES\n", true, "[y/N] YES\n"},
      {"Ok among spaces", Confirmation, false, {}, " Ok \n", true, "[y/N]  Ok \n"},
      {"はい", Confirmation, false, {}, "はい\n", true, "[y/N] はい\n"},
      {"はい among ideographic spaces",
       Confirmation,
       false,
       {},
       "　はい　\n",
       true,
       "[y/N] 　はい　\n"},
      {"no", Confirmation, false, {}, "no\n", false, "[y/N] no\n" + cancelled},
      {"いいえ", Confirmation, false, {}, "いいえ\n", false, "[y/N] いいえ\n" + cancelled},
      {"yes and more",
       Confirmation,
       false,
       {},
       "yes please\n",
       false,
       "[y/N] yes please\n" + cancelled},
      {"end of input", Confirmation, false, {}, "", false, "[y/N] \n" + cancelled},
      {"--yes", Confirmation, true, false, "no\n", true, "  (--yes: answered with OK)\n"},
      {"--launch", Completed, true, true, "no\n", true, "  (--launch: the companion is started)\n"},
      {"--no-launch", Completed, true, false, "yes\n", false,
       "  (--no-launch: the companion is not started)\n"},
      {"completed, asked", Completed, true, {}, "y\n", true, "[y/N] y\n"},
      {"completed, declined", Completed, false, {}, "n\n", false, "[y/N] n\n"},
  };
  for (const TCase& c : cases) {
    std::istringstream in(c.input);
    std::ostringstream out, err;
    TConsoleUi ui("index", "companion", in, out, err);
    ui.SetConfirm(c.yes);
    ui.SetLaunch(c.launch);
    int confirmed = 0;
    // The confirmed callback must fire exactly once when the confirmation is answered yes, and
    // never for the completed question or on a cancel.
    ui.SetOnConfirmed([&] { ++confirmed; });
    const std::string text = c.question == Confirmation ? ConfirmationText() : kCompletedText;
    EXPECT_EQ(ui.Ask(c.question, text), c.answer) << c.name;
    // Stdout holds the question's text with carriage returns removed, a newline, and then either
    // the echoed prompt or the option's note.
    EXPECT_EQ(out.str(), WithoutCarriageReturns(text) + "\n" + c.after) << c.name;
    EXPECT_EQ(err.str(), "") << c.name;
    EXPECT_EQ(confirmed, c.question == Confirmation && c.answer ? 1 : 0) << c.name;
  }
}

// Notices are problems or error reports: stderr, with the console's line breaks.
TEST(ConsoleUi, NoticesGoToStderr) {
  // Both kinds of notice go only to stderr. "\r\n" becomes "\n", trailing ideographic spaces are
  // kept, and one newline is added.
  for (const TNotice notice : {TNotice::Problem, TNotice::ErrorReport}) {
    std::istringstream in;
    std::ostringstream out, err;
    TConsoleUi ui("index", "companion", in, out, err);
    ui.Tell(notice, "one\r\ntwo　　");
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "one\ntwo　　\n");
  }
}

}  // namespace
}  // namespace popuran::cli
