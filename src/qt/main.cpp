// popuran: the window program that makes the companion program's character set.
#include <QApplication>
#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandLineAnswer.h"
#include "platform/Paths.h"
#include "qt/StartUp.h"
#include "qt/Unit1.h"

int main(int argc, char** argv) {
  // Help and version are answered before Qt starts, so they need no display.
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  if (const std::optional<std::string> answer = popuran::CommandLineAnswer(args)) {
    std::cout << *answer;
    return std::cout.flush() ? 0 : 1;
  }
  popuran::gui::PrepareDisplayEnvironment();
  QApplication application(argc, argv);
  popuran::gui::PrepareApplication();
  popuran::gui::TForm1 Form1(popuran::DefaultToolDir());
  Form1.show();
  return application.exec();
}
