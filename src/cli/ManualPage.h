// The manual page of popuran-cli, made from the program's command-line definition and the table
// of exit statuses, so that it names every command, argument, option and status the program
// has, with the help's own texts.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace popuran::cli {

// The page in roff with the man macros. date is the release's date (YYYY-MM-DD); the version
// is the program's own --version answer.
std::string ManualPage(const CLI::App& program, const std::string& date);

// Text for a roff line: backslashes and hyphens escaped (so options stay ASCII hyphen-minus
// when copied), and a line that would begin with a control character made plain text.
std::string RoffText(const std::string& text);

}  // namespace popuran::cli
