// What the runs need of whoever shows them to the user: a window, the command line or a test.
// The run asks its questions and gives its notices by name; each front end shows them in its
// own way.
#pragma once

#include <string>

namespace popuran {

// What the run asks; each is answered yes (go on) or no.
enum class TQuestion {
  ConfirmRun,      // before anything is written
  StartCompanion,  // after a completed run: start the companion program?
};

// What the run tells.
enum class TNotice {
  Problem,      // a check failed or the archive was refused; the user may try again
  ErrorReport,  // an error ended the run: the application's report of it
};

// How a front end that shows messages as boxes shows each question and notice.
enum class TButtons { Ok, OkCancel };
enum class TIcon { Warning, Information, Error };
struct TMessageLook {
  const char* Caption;
  TButtons Buttons;
  TIcon Icon;
};
TMessageLook LookOf(TQuestion question);
TMessageLook LookOf(TNotice notice);

class TUserInterface {
 public:
  virtual ~TUserInterface() = default;

  // The texts of the two path fields, read afresh at every call.
  virtual std::string SourceText() = 0;
  virtual std::string DestText() = 0;
  // Asks the question in the text; true when the user answers yes (OK).
  virtual bool Ask(TQuestion question, const std::string& text) = 0;
  // Tells the user the text.
  virtual void Tell(TNotice notice, const std::string& text) = 0;
  // Starts the companion program, its executable's path as the user typed it.
  virtual void StartProgram(const std::string& executablePath) = 0;
  // Closes the main window, which ends the tool.
  virtual void CloseWindow() = 0;
};

}  // namespace popuran
