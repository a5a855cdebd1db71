/*
 * Scales the form's 96-DPI lengths to a window's DPI and finds that DPI and the window's outer
 * size. It uses the per-monitor user32 functions where the running system exports them, otherwise
 * the screen's DPI and the system-DPI frame. Each looked-up pointer is kept in a function static,
 * so each name is resolved once per process.
 */
#include "win32/Dpi.h"

namespace popuran::win32 {

namespace {
// The per-monitor DPI functions came with Windows 10; the program also starts on Windows 7,
// which would refuse a program that imports them, so they are looked up when needed.
template <typename TFunction>
TFunction User32Function(const char* name) {
  const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return nullptr;
  // A missing export gives nullptr, which each caller tests before calling.
  return reinterpret_cast<TFunction>(reinterpret_cast<void*>(::GetProcAddress(user32, name)));
}

using TGetDpiForWindow = UINT(WINAPI*)(HWND);
using TAdjustWindowRectExForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
}  // namespace

int ScaleForDpi(int pixels, UINT dpi) {
  // MulDiv rounds: 25 px at 144 DPI gives 25 × 144 / 96 = 37.5, so 38.
  return ::MulDiv(pixels, static_cast<int>(dpi), static_cast<int>(kDesignDpi));
}

TControlPlace ScaledPlace(const TControlPlace& place, UINT dpi) {
  return {ScaleForDpi(place.Left, dpi), ScaleForDpi(place.Top, dpi), ScaleForDpi(place.Width, dpi),
          ScaleForDpi(place.Height, dpi)};
}

UINT WindowDpi(HWND window) {
  static const auto getDpiForWindow = User32Function<TGetDpiForWindow>("GetDpiForWindow");
  if (getDpiForWindow != nullptr) {
    // A zero result falls through to the screen's DPI instead of being returned.
    if (const UINT dpi = getDpiForWindow(window); dpi != 0) return dpi;
  }
  const HDC screen = ::GetDC(window);
  const int dpi = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen != nullptr) ::ReleaseDC(window, screen);
  // With no DC or no DPI reported, 96 makes every scaled length equal its design length.
  return dpi > 0 ? static_cast<UINT>(dpi) : kDesignDpi;
}

SIZE OuterSizeForClient(SIZE client, DWORD style, DWORD exStyle, UINT dpi) {
  static const auto adjustForDpi =
      User32Function<TAdjustWindowRectExForDpi>("AdjustWindowRectExForDpi");
  RECT outer{0, 0, client.cx, client.cy};
  if (adjustForDpi == nullptr || !adjustForDpi(&outer, style, FALSE, exStyle, dpi)) {
    // The failed call may have changed outer, so it starts again from the client rectangle.
    outer = {0, 0, client.cx, client.cy};
    ::AdjustWindowRectEx(&outer, style, FALSE, exStyle);
  }
  return {outer.right - outer.left, outer.bottom - outer.top};
}

}  // namespace popuran::win32
