// A user for the runs' tests, benchmarks and fuzz targets: the two path fields hold what they
// are given, questions are answered from a script (yes once it runs out), and everything shown
// is kept.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/UserInterface.h"

namespace popuran::test {

struct TShown {
  std::string Text;
  TMessageLook Look;
};

class TFakeUi : public TUserInterface {
 public:
  TFakeUi() = default;
  TFakeUi(std::string source, std::string dest)
      : Source(std::move(source)), Dest(std::move(dest)) {}

  std::string Source;
  std::string Dest;
  std::deque<bool> Answers;
  // Runs while the confirmation is shown, before it is answered.
  std::function<void()> WhileConfirming;
  std::vector<TShown> Shown;
  std::vector<std::string> Started;
  bool Closed = false;

  std::string SourceText() override { return Source; }
  std::string DestText() override { return Dest; }
  bool Ask(TQuestion question, const std::string& text) override {
    Shown.push_back({text, LookOf(question)});
    if (question == TQuestion::ConfirmRun && WhileConfirming) WhileConfirming();
    if (Answers.empty()) return true;
    const bool answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  void Tell(TNotice notice, const std::string& text) override {
    Shown.push_back({text, LookOf(notice)});
  }
  void StartProgram(const std::string& path) override { Started.push_back(path); }
  void CloseWindow() override { Closed = true; }
};

}  // namespace popuran::test
