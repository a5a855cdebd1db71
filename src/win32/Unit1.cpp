#include "win32/Unit1.h"

#include <algorithm>
#include <cwchar>
#include <exception>
#include <vector>

#include "app/Messages.h"
#include "platform/Launch.h"
#include "platform/Utf16.h"
#include "win32/Dpi.h"

namespace popuran::win32 {

namespace {
// A single border and a caption with the system menu and the maximise box; no minimise box
// and no sizing frame.
constexpr DWORD kWindowStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kWindowExStyle = WS_EX_WINDOWEDGE;

LRESULT BrushResult(int colourIndex) {
  return reinterpret_cast<LRESULT>(::GetSysColorBrush(colourIndex));
}
}  // namespace

LOGFONTW WindowLogFont(int pixelHeight, bool bold) {
  LOGFONTW font{};
  font.lfHeight = -pixelHeight;
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  font.lfCharSet = SHIFTJIS_CHARSET;
  font.lfOutPrecision = OUT_DEFAULT_PRECIS;
  font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  font.lfQuality = DEFAULT_QUALITY;
  font.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  const std::wstring face = Utf8ToWide(kForm1.FontFamily);
  std::wcsncpy(font.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  return font;
}

TFont::TFont(int pixelHeight, bool bold) {
  const LOGFONTW font = WindowLogFont(pixelHeight, bold);
  FHandle = ::CreateFontIndirectW(&font);
}

TFont::~TFont() {
  if (FHandle != nullptr) ::DeleteObject(FHandle);
}

TFont& TFont::operator=(TFont&& other) noexcept {
  if (this != &other) {
    if (FHandle != nullptr) ::DeleteObject(FHandle);
    FHandle = other.FHandle;
    other.FHandle = nullptr;
  }
  return *this;
}

POINT CentredPosition(SIZE screen, SIZE outer) {
  const TScreenPoint at = popuran::CentredPosition(screen.cx, screen.cy, outer.cx, outer.cy);
  return {at.X, at.Y};
}

std::string WindowText(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  if (length <= 0) return "";
  std::vector<wchar_t> text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = ::GetWindowTextW(window, text.data(), length + 1);
  return WideToUtf8(std::wstring_view(text.data(), static_cast<std::size_t>(std::max(copied, 0))));
}

TForm1::TForm1(std::string toolDir)
    : TForm1Handlers(std::move(toolDir)),
      FMessageBox(SystemMessageBox()),
      FLauncher([](const std::string& path) { popuran::StartProgram(path); }) {}

TForm1::~TForm1() {
  if (FHandle != nullptr) ::DestroyWindow(FHandle);
}

bool TForm1::Create(HINSTANCE instance, HICON icon) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  if (!::GetClassInfoExW(instance, kWindowClassName, &windowClass)) {
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = &TForm1::WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = icon;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = kWindowClassName;
    if (!::RegisterClassExW(&windowClass)) return false;
  }

  const std::wstring caption = Utf8ToWide(kForm1.Caption);
  // The size and place follow once the window knows the DPI of the monitor it stands on.
  ::CreateWindowExW(kWindowExStyle, kWindowClassName, caption.c_str(), kWindowStyle, 0, 0, 0, 0,
                    nullptr, nullptr, instance, this);
  if (FHandle == nullptr) return false;
  ::DragAcceptFiles(FHandle, TRUE);
  CreateControls();
  LayOut(WindowDpi(FHandle), {0, 0});
  RECT outer{};
  ::GetWindowRect(FHandle, &outer);
  const POINT at =
      CentredPosition({::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)},
                      {outer.right - outer.left, outer.bottom - outer.top});
  ::SetWindowPos(FHandle, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  FormCreate();
  return true;
}

void TForm1::LayOut(UINT dpi, POINT at) {
  FDpi = dpi;
  // The fonts of the old DPI go only once every control holds one of the new: a control must
  // never draw with a deleted font.
  const std::vector<TSizedFont> previous = std::move(FFonts);
  FFonts.clear();
  ::SendMessageW(
      FHandle, WM_SETFONT,
      reinterpret_cast<WPARAM>(FontFor(ScaleForDpi(kForm1.FontHeight, dpi), false).Handle()),
      FALSE);
  for (std::size_t i = 0; i < kForm1.Controls.size(); ++i) {
    const TControlDescription& control = kForm1.Controls[i];
    if (FControls[i] == nullptr) continue;
    const TControlPlace place = ScaledPlace(control.Place, dpi);
    ::SetWindowPos(FControls[i], nullptr, place.Left, place.Top, place.Width, place.Height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageW(FControls[i], WM_SETFONT,
                   reinterpret_cast<WPARAM>(
                       FontFor(ScaleForDpi(control.FontHeight, dpi), control.Bold).Handle()),
                   TRUE);
  }
  // The client area is fixed; the frame around it is the system's. Where the system draws the
  // frame otherwise than it says (a process that is not aware of the DPI, a system that cannot
  // say for another DPI), the outer size is corrected by what the client area lacks.
  const SIZE client{ScaleForDpi(kForm1.ClientWidth, dpi), ScaleForDpi(kForm1.ClientHeight, dpi)};
  FOuterSize = OuterSizeForClient(client, kWindowStyle, kWindowExStyle, dpi);
  ::SetWindowPos(FHandle, nullptr, at.x, at.y, FOuterSize.cx, FOuterSize.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  RECT drawn{};
  ::GetClientRect(FHandle, &drawn);
  if (drawn.right != client.cx || drawn.bottom != client.cy) {
    FOuterSize = {FOuterSize.cx + client.cx - drawn.right,
                  FOuterSize.cy + client.cy - drawn.bottom};
    ::SetWindowPos(FHandle, nullptr, 0, 0, FOuterSize.cx, FOuterSize.cy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

const TFont& TForm1::FontFor(std::int32_t pixelHeight, bool bold) {
  for (const TSizedFont& font : FFonts) {
    if (font.PixelHeight == pixelHeight && font.Bold == bold) return font.Font;
  }
  FFonts.push_back({pixelHeight, bold, TFont(pixelHeight, bold)});
  return FFonts.back().Font;
}

void TForm1::CreateControls() {
  // Created in the description's order: the dialog manager's tab order follows it (labels take
  // no focus), and later controls lie above earlier ones where they meet.
  const auto instance = reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(FHandle, GWLP_HINSTANCE));
  for (std::size_t i = 0; i < kForm1.Controls.size(); ++i) {
    const TControlDescription& control = kForm1.Controls[i];
    const wchar_t* className = L"STATIC";
    DWORD style = SS_LEFT;
    DWORD exStyle = 0;
    if (control.Kind == TControlKind::Edit) {
      className = L"EDIT";
      style = ES_LEFT | ES_AUTOHSCROLL;
      exStyle = WS_EX_CLIENTEDGE;
    } else if (control.Kind == TControlKind::Button) {
      className = L"BUTTON";
      style = BS_PUSHBUTTON;
    }
    if (control.TabOrder >= 0) style |= WS_TABSTOP;
    const std::wstring text = Utf8ToWide(control.Text);
    const int id = kFirstControlId + static_cast<int>(i);
    // Places and fonts come with the layout for the window's DPI.
    FControls[i] = ::CreateWindowExW(
        exStyle, className, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, FHandle,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  }
  edSrc = FControls[FormControlIndex("edSrc")];
  Label1 = FControls[FormControlIndex("Label1")];
  btSrc = FControls[FormControlIndex("btSrc")];
  edDst = FControls[FormControlIndex("edDst")];
  Label2 = FControls[FormControlIndex("Label2")];
  btDst = FControls[FormControlIndex("btDst")];
  btExec = FControls[FormControlIndex("btExec")];
}

void TForm1::Show(int showCommand) {
  ::ShowWindow(FHandle, showCommand);
  ::UpdateWindow(FHandle);
  ::SetFocus(edSrc);
}

bool TForm1::PreTranslateMessage(MSG& message) {
  if (FHandle == nullptr) return false;
  // Enter presses the button that has the focus, as in a dialog. The dialog manager does that
  // only for a default button, and this window has none.
  if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN) {
    const HWND focus = ::GetFocus();
    const auto button = std::find(FControls.begin(), FControls.end(), focus);
    if (focus != nullptr && button != FControls.end() &&
        kForm1.Controls[static_cast<std::size_t>(button - FControls.begin())].OnClick !=
            TClickHandler::None) {
      ::SendMessageW(FHandle, WM_COMMAND,
                     MAKEWPARAM(::GetDlgCtrlID(focus), static_cast<WORD>(BN_CLICKED)),
                     reinterpret_cast<LPARAM>(focus));
      return true;
    }
  }
  // The dialog manager moves the focus with Tab and the arrow keys. Enter in a field and Esc
  // come as IDOK and IDCANCEL, which no control has, so they press nothing.
  return ::IsDialogMessageW(FHandle, &message) != FALSE;
}

LRESULT CALLBACK TForm1::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* form =
        static_cast<TForm1*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
    form->FHandle = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<TForm1*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    form->FHandle = nullptr;
    return ::DefWindowProcW(window, message, wParam, lParam);
  }
  // No exception may unwind through the system's frames.
  try {
    return form->HandleMessage(message, wParam, lParam);
  } catch (...) {
    return 0;
  }
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      const auto control = reinterpret_cast<HWND>(lParam);
      if (HIWORD(wParam) != BN_CLICKED || control == nullptr) break;
      const auto clicked = std::find(FControls.begin(), FControls.end(), control);
      if (clicked != FControls.end()) {
        Click(kForm1.Controls[static_cast<std::size_t>(clicked - FControls.begin())].OnClick);
      }
      return 0;
    }
    case WM_ACTIVATE:
      // The focus leaves with the window (to a message box, another program) and comes back
      // to the control that had it; the first time, to edSrc.
      if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = ::GetFocus();
        if (focus != nullptr && ::IsChild(FHandle, focus)) FFocusBeforeDeactivation = focus;
      } else if (::IsWindowVisible(FHandle)) {
        const bool known =
            FFocusBeforeDeactivation != nullptr && ::IsWindow(FFocusBeforeDeactivation);
        ::SetFocus(known ? FFocusBeforeDeactivation : edSrc);
        return 0;
      }
      break;
    case WM_DPICHANGED: {
      // Moved to a monitor of another DPI, or the monitor's scale changed. The system suggests
      // a rectangle scaled from the old one; the window takes its corner and keeps its client
      // area exactly the description's at the new DPI.
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      LayOut(HIWORD(wParam), {suggested->left, suggested->top});
      return 0;
    }
    case WM_GETMINMAXINFO: {
      // The form fixes the window's size. A screen smaller than the window (a high DPI on a
      // small screen) must not cut it down, as the system's default limits would.
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      limits->ptMaxTrackSize.x = std::max(limits->ptMaxTrackSize.x, FOuterSize.cx);
      limits->ptMaxTrackSize.y = std::max(limits->ptMaxTrackSize.y, FOuterSize.cy);
      return 0;
    }
    case WM_DROPFILES:
      DropFiles(reinterpret_cast<HDROP>(wParam));
      return 0;
    case WM_CTLCOLORSTATIC:
      // The labels stand on the window's face colour, in the window-text colour.
      ::SetTextColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_WINDOWTEXT));
      ::SetBkColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_BTNFACE));
      return BrushResult(COLOR_BTNFACE);
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(FHandle, message, wParam, lParam);
}

void TForm1::DropFiles(HDROP drop) {
  // A file dropped on one of the path fields replaces its text, as a confirmed browse does; of
  // several files the first is taken. A drop anywhere else changes nothing.
  POINT at{};
  ::DragQueryPoint(drop, &at);
  const HWND target = ::ChildWindowFromPointEx(FHandle, at, CWP_SKIPINVISIBLE);
  const UINT length = ::DragQueryFileW(drop, 0, nullptr, 0);
  if ((target == edSrc || target == edDst) && length > 0) {
    std::vector<wchar_t> name(static_cast<std::size_t>(length) + 1, L'\0');
    ::DragQueryFileW(drop, 0, name.data(), length + 1);
    ::SetWindowTextW(target, name.data());
  }
  ::DragFinish(drop);
}

std::optional<std::string> TForm1::ExecuteOpenDialog(const std::string& filter) {
  OpenDialog1.FileName.clear();
  OpenDialog1.Filter = filter;
  if (!OpenDialog1.Execute(FHandle)) return std::nullopt;
  return OpenDialog1.FileName;
}

void TForm1::SetFieldText(std::size_t control, const std::string& text) {
  ::SetWindowTextW(FControls.at(control), Utf8ToWide(text).c_str());
}

std::string TForm1::SourceText() {
  return WindowText(edSrc);
}

std::string TForm1::DestText() {
  return WindowText(edDst);
}

namespace {
// The message box flags of a look.
UINT MessageBoxFlags(const TMessageLook& look) {
  const UINT buttons = look.Buttons == TButtons::OkCancel ? MB_OKCANCEL : MB_OK;
  switch (look.Icon) {
    case TIcon::Warning:
      return buttons | MB_ICONWARNING;
    case TIcon::Information:
      return buttons | MB_ICONINFORMATION;
    case TIcon::Error:
      break;
  }
  return buttons | MB_ICONERROR;
}
}  // namespace

bool TForm1::Ask(TQuestion question, const std::string& text) {
  const TMessageLook look = LookOf(question);
  return FMessageBox(FHandle, Utf8ToWide(text), Utf8ToWide(look.Caption), MessageBoxFlags(look)) ==
         IDOK;
}

void TForm1::Tell(TNotice notice, const std::string& text) {
  const TMessageLook look = LookOf(notice);
  FMessageBox(FHandle, Utf8ToWide(text), Utf8ToWide(look.Caption), MessageBoxFlags(look));
}

void TForm1::StartProgram(const std::string& executablePath) {
  FLauncher(executablePath);
}

void TForm1::CloseWindow() {
  // Posted, so the window goes once the run's handler has returned.
  ::PostMessageW(FHandle, WM_CLOSE, 0, 0);
}

}  // namespace popuran::win32
