// The stream buffers between the program's UTF-8 text and a console's UTF-16 text.
#include <gtest/gtest.h>

#include <istream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ConsoleBuffers.h"
#include "platform/Utf16.h"

namespace popuran {
namespace {

// An output stream whose buffer records each piece it hands on.
struct TConsoleOutput {
  // Declared before Buffer, so it already exists when Buffer's callback appends to it, and it
  // outlives Buffer, whose destruction may still hand on a last piece.
  std::vector<std::wstring> Pieces;
  // Held through a pointer, so a test can destroy the buffer alone with reset(); that is how these
  // tests act out the program's exit.
  std::unique_ptr<TUtf16OutputBuf> Buffer = std::make_unique<TUtf16OutputBuf>(
      [this](std::wstring_view text) { Pieces.emplace_back(text); });
  // Members are built in declaration order, so the stream must come after the Buffer it is given.
  std::ostream Stream{Buffer.get()};

  std::wstring Shown() const {
    std::wstring all;
    for (const std::wstring& piece : Pieces) all += piece;
    return all;
  }
};

// One-, two-, three- and four-byte characters: every place where two writes can split them.
TEST(Utf16OutputBuf, CharactersSplitBetweenWritesArriveWhole) {
  const std::string text = "a\xC3\xA9指定\xF0\x9F\x98\x80z";
  // cut runs from 0 to text.size(), so every byte boundary is tried, including an empty first or
  // an empty second write.
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    TConsoleOutput console;
    console.Stream << text.substr(0, cut) << std::flush;
    console.Stream << text.substr(cut) << std::flush;
    EXPECT_EQ(console.Shown(), Utf8ToWide(text)) << "cut at " << cut;
    for (const std::wstring& piece : console.Pieces) {
      // A replacement character in any piece would mean part of a character was converted before
      // its other bytes arrived.
      EXPECT_EQ(piece.find(wchar_t(0xFFFD)), std::wstring::npos) << "cut at " << cut;
    }
  }
  // Byte by byte through overflow, as put() writes.
  TConsoleOutput console;
  for (const char c : text) console.Stream.put(c).flush();
  EXPECT_EQ(console.Shown(), Utf8ToWide(text));
}

TEST(Utf16OutputBuf, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  const wchar_t r = 0xFFFD;
  const struct {
    const char* name;
    std::vector<std::string> writes;
    std::wstring shown;
  } cases[] = {
      {"stray continuation byte", {"a\x80z\n"}, {L'a', r, L'z', L'\n'}},
      {"Shift-JIS bytes", {"\x83\x65\n"}, {r, L'e', L'\n'}},
      {"cut short, then ASCII", {"\xE3\x81", "z\n"}, {r, r, L'z', L'\n'}},
      {"cut short at the end", {"ab\xE3\x81"}, {L'a', L'b', r, r}},
      {"invalid lead byte last", {"ab\xFF"}, {L'a', L'b', r}},
  };
  for (const auto& c : cases) {
    std::wstring shown;
    {
      TConsoleOutput console;
      for (const std::string& write : c.writes) console.Stream << write << std::flush;
      // Bytes of an unfinished character are held until the buffer is destroyed; the last two
      // cases only show their replacements after this.
      console.Buffer.reset();  // the program's exit
      shown = console.Shown();
    }
    EXPECT_EQ(shown, c.shown) << c.name;
  }
}

TEST(Utf16OutputBuf, HandsOnAtLineBreaksFlushesAndItsEnd) {
  TConsoleOutput console;
  console.Stream << "実行";
  EXPECT_TRUE(console.Pieces.empty());
  console.Stream << "しますか？\n次";
  // The line break hands on everything pending, including text that follows it in the same write.
  EXPECT_EQ(console.Pieces, std::vector<std::wstring>{L"実行しますか？\n次"});
  console.Stream << "の行";
  console.Stream.put('\n');
  // A flush hands on a prompt that has no line break.
  console.Stream << "[y/N] " << std::flush;
  EXPECT_EQ(console.Pieces,
            (std::vector<std::wstring>{L"実行しますか？\n次", L"の行\n", L"[y/N] "}));
  console.Stream << "end";
  console.Buffer.reset();
  EXPECT_EQ(console.Pieces.back(), L"end");

  // A long text without a line break does not wait for one.
  TConsoleOutput longText;
  // 10000 bytes with no line break and no flush still produce a piece, so the buffer hands text on
  // once enough has gathered.
  longText.Stream << std::string(10000, 'x');
  EXPECT_FALSE(longText.Pieces.empty());
}

TEST(Utf16InputBuf, GivesTheConsolesLinesAsUtf8) {
  const wchar_t high = 0xD83D, low = 0xDE00;
  const struct {
    const char* name;
    std::vector<std::wstring> pieces;
    std::string text;
  } cases[] = {
      {"a Japanese answer", {L"はい\r\n"}, "はい\n"},
      {"CR and LF in two pieces", {L"y\r", L"\nn\r\n"}, "y\nn\n"},
      {"a surrogate pair in two pieces",
       {{L'a', high}, {low, L'\r', L'\n'}},
       "a\xF0\x9F\x98\x80\n"},
      {"Ctrl+Z starting a line ends the input", {L"a\r\n", L"\x1A\r\n", L"b\r\n"}, "a\n"},
      {"Ctrl+Z within a line is text", {L"a\x1A\r\n"}, "a\x1A\n"},
      {"a lone CR and a lone surrogate at the end", {{L'a', L'\r'}, {high}}, "a\r\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    std::size_t next = 0;
    std::size_t calls = 0;
    // The pieces come out in turn, and after them an empty string, which the buffer takes as the
    // end of input.
    TUtf16InputBuf buffer([&] {
      ++calls;
      return next < c.pieces.size() ? c.pieces[next++] : std::wstring();
    });
    std::istream stream(&buffer);
    const std::string text{std::istreambuf_iterator<char>(stream), {}};
    EXPECT_EQ(text, c.text) << c.name;
    // Nothing is read past the end, which in a console would wait for more typing.
    EXPECT_EQ(stream.get(), std::char_traits<char>::eof()) << c.name;
    // At most one call past the pieces, the one that returned empty; in the Ctrl+Z case the buffer
    // stops sooner.
    EXPECT_LE(calls, c.pieces.size() + 1) << c.name;
  }
}

}  // namespace
}  // namespace popuran
