// The stream buffers through which a Windows console takes and gives the program's UTF-8 text:
// the console's wide functions carry UTF-16, whatever the console's code page. They hold no
// system call, so that they are tried on every system.
#pragma once

#include <functional>
#include <streambuf>
#include <string>
#include <string_view>

namespace popuran {

// Takes UTF-8 text and hands it on as UTF-16 at each line break, each flush and when the
// buffer ends. A character whose bytes come in two writes is held back until it is whole, so
// that it is not shown as two wrong ones; bytes that cannot be UTF-8 become U+FFFD.
class TUtf16OutputBuf : public std::streambuf {
 public:
  using TSink = std::function<void(std::wstring_view)>;

  explicit TUtf16OutputBuf(TSink sink);
  // Hands on what is left; a character cut short for good becomes U+FFFD.
  ~TUtf16OutputBuf() override;

  TUtf16OutputBuf(const TUtf16OutputBuf&) = delete;
  TUtf16OutputBuf& operator=(const TUtf16OutputBuf&) = delete;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  // Hands on the text up to its last whole character, or all of it when finishing.
  void HandOn(bool finishing);

  TSink FSink;
  std::string FPending;
};

// Gives the program UTF-8 text from a source of UTF-16 text, as a console gives it: its lines
// end CR LF, which become LF, and a line that starts with Ctrl+Z ends the input. The source
// gives the next piece, or nothing at the end; a surrogate pair may straddle two pieces.
class TUtf16InputBuf : public std::streambuf {
 public:
  using TSource = std::function<std::wstring()>;

  explicit TUtf16InputBuf(TSource source);

  TUtf16InputBuf(const TUtf16InputBuf&) = delete;
  TUtf16InputBuf& operator=(const TUtf16InputBuf&) = delete;

 protected:
  int_type underflow() override;

 private:
  TSource FSource;
  std::wstring FHeld;  // a high surrogate or a CR whose partner may come with the next piece
  std::string FText;
  bool FEnded = false;
  bool FAtLineStart = true;
};

}  // namespace popuran
