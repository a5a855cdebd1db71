/*
 * Converts between the program's UTF-8 stream text and UTF-16 pieces. On output, bytes collect in
 * FPending, and HandOn turns them into one wide string for the sink. That happens at a line break,
 * at kMostHeld bytes, on sync, and at destruction. On input, underflow pulls pieces from the
 * source, drops the CR of each CR LF and stops at a Ctrl+Z that begins a line. It then exposes the
 * converted text in FText as the get area.
 */
#include "platform/ConsoleBuffers.h"

#include <cstring>
#include <utility>

#include "platform/Utf16.h"

namespace popuran {

namespace {

// Text is handed on at the latest when this much waits, line break or not.
constexpr std::size_t kMostHeld = 4096;

bool IsContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The bytes that a sequence starting with this lead byte has; 1 for a byte that starts none.
std::size_t SequenceLength(char lead) {
  const auto byte = static_cast<unsigned char>(lead);
  if ((byte & 0xE0) == 0xC0) return 2;
  if ((byte & 0xF0) == 0xE0) return 3;
  if ((byte & 0xF8) == 0xF0) return 4;
  return 1;
}

// The length of the text without a sequence at its end that the next bytes may complete.
std::size_t WholeCharacters(std::string_view text) {
  // Walks back at most four bytes to the last byte that is not a continuation. For example, text
  // ending E3 81 has its lead two bytes back, but the lead needs 3 bytes, so the cut is made
  // before the E3.
  for (std::size_t back = 1; back <= 4 && back <= text.size(); ++back) {
    const std::size_t at = text.size() - back;
    if (IsContinuation(text[at])) continue;
    return SequenceLength(text[at]) > back ? at : text.size();
  }
  return text.size();
}

bool IsHighSurrogate(wchar_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

}  // namespace

TUtf16OutputBuf::TUtf16OutputBuf(TSink sink) : FSink(std::move(sink)) {}

TUtf16OutputBuf::~TUtf16OutputBuf() {
  HandOn(true);
}

TUtf16OutputBuf::int_type TUtf16OutputBuf::overflow(int_type c) {
  // Flushing calls overflow with eof: nothing is added, and not_eof reports success.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  FPending += byte;
  if (byte == '\n' || FPending.size() >= kMostHeld) HandOn(false);
  return c;
}

std::streamsize TUtf16OutputBuf::xsputn(const char* text, std::streamsize count) {
  const auto size = static_cast<std::size_t>(count);
  FPending.append(text, size);
  if (std::memchr(text, '\n', size) != nullptr || FPending.size() >= kMostHeld) HandOn(false);
  return count;
}

int TUtf16OutputBuf::sync() {
  HandOn(false);
  return 0;
}

void TUtf16OutputBuf::HandOn(bool finishing) {
  // When finishing, even a sequence cut short is handed on rather than kept.
  const std::size_t whole = finishing ? FPending.size() : WholeCharacters(FPending);
  // If only the start of one character waits, the sink is not called at all.
  if (whole == 0) return;
  const std::wstring text = Utf8ToWide(std::string_view(FPending).substr(0, whole));
  FPending.erase(0, whole);
  FSink(text);
}

TUtf16InputBuf::TUtf16InputBuf(TSource source) : FSource(std::move(source)) {}

TUtf16InputBuf::int_type TUtf16InputBuf::underflow() {
  // Loops because a piece can yield no text, for example a lone CR that is held back for the next
  // piece.
  while (!FEnded) {
    const std::wstring piece = FSource();
    FEnded = piece.empty();
    std::wstring units = FHeld + piece;
    FHeld.clear();
    // At the end of input nothing is held, so a last lone CR or high surrogate passes through as
    // it is.
    if (!FEnded && !units.empty() && (units.back() == L'\r' || IsHighSurrogate(units.back()))) {
      FHeld = units.back();
      units.pop_back();
    }
    std::wstring lines;
    for (std::size_t i = 0; i < units.size(); ++i) {
      // Only a CR followed by an LF is dropped; a CR alone is kept.
      if (units[i] == L'\r' && i + 1 < units.size() && units[i + 1] == L'\n') continue;
      // Text before the Ctrl+Z is still returned; FEnded then makes the next call give eof without
      // reading.
      if (FAtLineStart && units[i] == L'\x1A') {
        FEnded = true;
        break;
      }
      FAtLineStart = units[i] == L'\n';
      lines += units[i];
    }
    FText = WideToUtf8(lines);
    if (!FText.empty()) {
      // The get area points into FText, which stays valid until the next underflow replaces it.
      setg(FText.data(), FText.data(), FText.data() + FText.size());
      return traits_type::to_int_type(FText.front());
    }
  }
  return traits_type::eof();
}

}  // namespace popuran
