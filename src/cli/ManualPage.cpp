#include "cli/ManualPage.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Commands.h"

namespace popuran::cli {

namespace {

// Backslashes and hyphens escaped, for a piece of a line.
std::string Escaped(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '\\') {
      escaped += "\\e";
    } else if (c == '-') {
      escaped += "\\-";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// Help texts break their lines for a terminal; the page fills its own.
std::string OneLine(const std::string& text) {
  std::string line = text;
  std::replace(line.begin(), line.end(), '\n', ' ');
  return line;
}

bool Hidden(const CLI::Option& option) {
  return option.get_group().empty();
}

// "\fB\-y\fR, \fB\-\-yes\fR", "\fB\-\-work\-dir\fR \fIDIR\fR", "\fIINDEX_FILE\fR".
std::string Label(const CLI::Option& option) {
  if (!option.nonpositional()) return "\\fI" + Escaped(option.get_name(true, false)) + "\\fR";
  std::vector<std::string> names;
  for (const std::string& name : option.get_snames()) names.push_back("-" + name);
  for (const std::string& name : option.get_lnames()) names.push_back("--" + name);
  std::string label;
  for (const std::string& name : names) {
    label += (label.empty() ? "" : ", ") + std::string("\\fB") + Escaped(name) + "\\fR";
  }
  if (!option.get_type_name().empty()) label += " \\fI" + Escaped(option.get_type_name()) + "\\fR";
  return label;
}

// The arguments first, then the options, the help flag last: the order of the help's table.
std::string OptionList(const CLI::App& app) {
  std::vector<const CLI::Option*> rows = app.get_options(
      [&](const CLI::Option* option) { return option != app.get_help_ptr() && !Hidden(*option); });
  std::stable_partition(rows.begin(), rows.end(),
                        [](const CLI::Option* option) { return !option->nonpositional(); });
  if (app.get_help_ptr() != nullptr) rows.push_back(app.get_help_ptr());
  std::string list;
  for (const CLI::Option* option : rows) {
    list += ".TP\n" + Label(*option) + "\n" + RoffText(OneLine(option->get_description())) + "\n";
  }
  return list;
}

// The usage lines of the program's usage text, without its heading.
std::vector<std::string> UsageLines(const CLI::App& app) {
  std::istringstream usage(UsageText(app));
  std::vector<std::string> lines;
  for (std::string line; std::getline(usage, line);) {
    const std::size_t start = line.find(kProgramName);
    if (start != std::string::npos) lines.push_back(line.substr(start));
  }
  return lines;
}

}  // namespace

std::string RoffText(const std::string& text) {
  std::string line = Escaped(text);
  if (!line.empty() && (line.front() == '.' || line.front() == '\'')) line.insert(0, "\\&");
  return line;
}

std::string ManualPage(const CLI::App& program, const std::string& date) {
  const std::string title = kProgramName;
  std::string upper = title;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // "popuran-cli 0.1.0": the release is the package's name with the version.
  const std::string version = program.version();
  const std::string release = "popuran " + version.substr(version.rfind(' ') + 1);
  // "popuran-cli — makes ...": the page's name line wants only what follows the name.
  std::string summary = program.get_description();
  const std::string dash = title + " \xE2\x80\x94 ";
  if (summary.rfind(dash, 0) == 0) summary = summary.substr(dash.size());

  const std::vector<const CLI::App*> commands = program.get_subcommands(
      [](const CLI::App* command) { return !command->get_group().empty(); });

  std::string page;
  page += ".\\\" Made from the command-line definitions of " + title + "; do not edit.\n";
  page += ".TH " + Escaped(upper) + " 1 " + Escaped(date) + " \"" + Escaped(release) +
          "\" \"User Commands\"\n";
  page += ".SH NAME\n" + RoffText(title) + " \\- " + Escaped(OneLine(summary)) + "\n";

  page += ".SH SYNOPSIS\n.nf\n";
  for (const std::string& line : UsageLines(program)) page += RoffText(line) + "\n";
  page += ".fi\n";

  page += ".SH DESCRIPTION\n";
  page += RoffText(
              "The first argument names the command; the arguments after it are the "
              "command's. Options may stand before, between or after the arguments, and "
              "-- ends the options, for a file name that begins with -.") +
          "\n";

  page += ".SH COMMANDS\n";
  for (const CLI::App* command : commands) {
    page += ".SS " + Escaped(command->get_name()) + "\n";
    page += ".nf\n" + RoffText(UsageLines(*command).front()) + "\n.fi\n";
    page += ".PP\n" + RoffText(OneLine(command->get_description())) + "\n";
    page += OptionList(*command);
  }

  page += ".SH OPTIONS\n";
  page += RoffText("Without a command:") + "\n" + OptionList(program);

  page += ".SH \"EXIT STATUS\"\n";
  page += RoffText("The same for every command:") + "\n";
  for (const TExitStatusMeaning& meaning : kExitStatusMeanings) {
    page += ".TP\n.B " + std::to_string(meaning.Status) + "\n" + RoffText(meaning.Meaning) + "\n";
  }

  page += ".SH \"SEE ALSO\"\n.BR popuran (1)\n";
  return page;
}

}  // namespace popuran::cli
