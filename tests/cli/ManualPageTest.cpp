// popuran-cli's manual page, made from the command-line definition: every command, argument,
// option and exit status is in it, and no text of the definitions can break the roff around it.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/ManualPage.h"

namespace popuran::cli {
namespace {

// The text from the line "start" up to the next section or subsection.
std::string Section(const std::string& page, const std::string& start) {
  // Start must match a whole line, because it is looked for between newlines, so ".SS odd" does
  // not match ".SS odder". A missing section gives "".
  const std::size_t from = page.find("\n" + start + "\n");
  if (from == std::string::npos) return "";
  std::size_t to = page.size();
  // The section ends at the earliest ".SS " or ".SH " found after the start line. If there is
  // neither, it runs to the end of the page.
  for (const char* next : {"\n.SS ", "\n.SH "}) {
    to = std::min(to, page.find(next, from + 1 + start.size()));
  }
  // The length to - from keeps the newline in front of the next heading. For "\n.SS a\nx\n.SH b",
  // from is 0 and to is 8, which gives ".SS a\nx\n".
  return page.substr(from + 1, to - from);  // with its last line's end
}

// Every newline becomes a space, the way the page joins a description of several lines into one
// line of text.
std::string OneLine(std::string text) {
  for (char& c : text) c = c == '\n' ? ' ' : c;
  return text;
}

// Every line is a request the page uses or plain text; every hyphen is escaped; a backslash
// starts one of the escapes the page uses.
void ExpectSoundRoff(const std::string& page) {
  // A line that starts with '.' or '\'' is read by roff as a request, so it must begin with one of
  // these. Comment lines are then skipped for the escape checks.
  const std::vector<std::string> requests = {".\\\" ", ".TH ", ".SH ", ".SS ", ".TP",
                                             ".PP",    ".B ",  ".BR ", ".nf",  ".fi"};
  std::istringstream lines(page);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && (line[0] == '.' || line[0] == '\'')) {
      bool known = false;
      for (const std::string& request : requests) known |= line.rfind(request, 0) == 0;
      EXPECT_TRUE(known) << line;
    }
    if (line.rfind(".\\\" ", 0) == 0) continue;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '-') {
        EXPECT_TRUE(i > 0 && line[i - 1] == '\\') << line;
      } else if (line[i] == '\\') {
        // A backslash at the end of a line stops the test here, before the check reads past the
        // line.
        ASSERT_LT(i + 1, line.size()) << line;
        const char escape = line[i + 1];
        EXPECT_NE(std::string("-e&f").find(escape), std::string::npos) << line;
        // Skipping the escape character means the hyphen in "\-" is not checked a second time as a
        // bare hyphen.
        ++i;
        if (escape == 'f') {
          ASSERT_LT(i + 1, line.size()) << line;
          EXPECT_NE(std::string("BIR").find(line[++i]), std::string::npos) << line;
        }
      }
    }
  }
}

TEST(ManualPage, DescribesEveryCommandWithItsArgumentsAndOptions) {
  const std::shared_ptr<const CLI::App> program = ProgramDefinition();
  const std::string page = ManualPage(*program, "2026-01-02");
  const std::vector<const CLI::App*> commands = program->get_subcommands({});
  // Requires at least five commands, so the loop really checks several sections.
  ASSERT_GE(commands.size(), 5u);
  for (const CLI::App* command : commands) {
    const std::string section = Section(page, ".SS " + RoffText(command->get_name()));
    ASSERT_FALSE(section.empty()) << command->get_name();
    EXPECT_NE(section.find(RoffText(OneLine(command->get_description()))), std::string::npos)
        << section;
    const std::string usage = UsageText(*command);
    // substr(7) drops "usage: ", and the length keeps only the usage's first line.
    EXPECT_NE(section.find(RoffText(usage.substr(7, usage.find('\n') - 7))), std::string::npos)
        << section;
    for (const CLI::Option* option : command->get_options()) {
      std::vector<std::string> names;
      for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
      for (const std::string& name : option->get_snames()) names.push_back("-" + name);
      // A positional argument has no dashes, so it is looked for under its own name, in italics.
      // Options are looked for in bold.
      if (!option->nonpositional()) names.push_back(option->get_name(true, false));
      for (const std::string& name : names) {
        EXPECT_NE(section.find("\\f" + std::string(option->nonpositional() ? "B" : "I") +
                               RoffText(name) + "\\fR"),
                  std::string::npos)
            << command->get_name() << " " << name;
      }
      EXPECT_NE(section.find(RoffText(OneLine(option->get_description()))), std::string::npos)
          << command->get_name() << " " << option->get_name();
    }
  }
  // The program's own options, without a command.
  const std::string options = Section(page, ".SH OPTIONS");
  // The program's own --version and --help belong in OPTIONS, with their hyphens escaped.
  EXPECT_NE(options.find("\\fB\\-\\-version\\fR"), std::string::npos) << options;
  EXPECT_NE(options.find("\\fB\\-\\-help\\fR"), std::string::npos) << options;
  ExpectSoundRoff(page);
}

TEST(ManualPage, ListsEveryExitStatusAndNamesTheRelease) {
  const std::shared_ptr<const CLI::App> program = ProgramDefinition();
  const std::string page = ManualPage(*program, "2026-01-02");
  const std::string statuses = Section(page, ".SH \"EXIT STATUS\"");
  for (const TExitStatusMeaning& meaning : kExitStatusMeanings) {
    // Each status is a tagged paragraph: .TP, then the number in bold, then its meaning on the
    // next line.
    EXPECT_NE(statuses.find(".TP\n.B " + std::to_string(meaning.Status) + "\n" +
                            RoffText(meaning.Meaning) + "\n"),
              std::string::npos)
        << meaning.Status;
  }
  // "popuran-cli 0.1.0" answers --version; the page belongs to that release of popuran.
  const std::string version = program->version();
  // The last space-separated word of the version answer is the release, so "popuran-cli 0.1.0"
  // gives "popuran 0.1.0".
  const std::string release = "popuran " + version.substr(version.rfind(' ') + 1);
  // Name in capitals, section 1, the date given to ManualPage, and the quoted release, with every
  // hyphen escaped.
  EXPECT_NE(page.find("\n.TH POPURAN\\-CLI 1 2026\\-01\\-02 \"" + RoffText(release) +
                      "\" \"User Commands\"\n"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find(".SH NAME\npopuran\\-cli \\- makes character sets"), std::string::npos);
}

// Builds a program whose texts start with '.' or '\'', hold backslashes, hyphens, an em dash and a
// line break, to check that the page escapes each of them.
TEST(ManualPage, TextsThatLookLikeRoffStayText) {
  auto program = NewCommandApp();
  program->description("popuran-cli \xE2\x80\x94 .a summary\nover two lines");
  program->set_version_flag("--version", "popuran-cli 9.8.7", "show the version");
  std::string value;
  auto command = NewCommandApp();
  command->name("odd");
  command->description(".starts like a request\n'and like another");
  command->add_option("--path", value, "a C:\\path\\like\\this -- and a - b")->type_name("A-B");
  // An option with an empty group is hidden, so its description must not reach the page.
  command->add_option("--secret", value, "not for the page")->group("");
  command->add_option("'ARG", value, ".first")->required();
  program->add_subcommand(command);

  const std::string page = ManualPage(*program, "2000-01-01");
  ExpectSoundRoff(page);
  EXPECT_NE(page.find(".SH NAME\npopuran\\-cli \\- .a summary over two lines\n"), std::string::npos)
      << page;
  const std::string section = Section(page, ".SS odd");
  // The leading "\&" keeps a line that starts with '.' as text, and the second line's apostrophe
  // ends up inside the joined line.
  EXPECT_NE(section.find("\n.PP\n\\&.starts like a request 'and like another\n"), std::string::npos)
      << section;
  // Backslashes become "\e" and hyphens become "\-", also inside the type name A-B.
  EXPECT_NE(section.find("\\fB\\-\\-path\\fR \\fIA\\-B\\fR\na C:\\epath\\elike\\ethis \\-\\- and a "
                         "\\- b\n"),
            std::string::npos)
      << section;
  // The positional name starts with an apostrophe, but it follows "\fI", so it is not at the start
  // of the line.
  EXPECT_NE(section.find("\\fI'ARG\\fR\n\\&.first\n"), std::string::npos) << section;
  EXPECT_EQ(page.find("not for the page"), std::string::npos);
  // The release in .TH comes from this program's own version answer, "popuran-cli 9.8.7".
  EXPECT_NE(page.find("\"popuran 9.8.7\""), std::string::npos);
}

}  // namespace
}  // namespace popuran::cli
