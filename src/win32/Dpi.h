// The window follows the DPI of the monitor it stands on: the form's description gives every
// length for 96 DPI, and the window scales each by dpi / 96.
#pragma once

#include "app/Form1.h"
#include "win32/Win32.h"

namespace popuran::win32 {

// The DPI the form's description is drawn for, the system's 100 %.
inline constexpr UINT kDesignDpi = 96;

// A length of the description at dpi, rounded to the nearest pixel (halves away from zero).
int ScaleForDpi(int pixels, UINT dpi);
TControlPlace ScaledPlace(const TControlPlace& place, UINT dpi);

// The DPI of the monitor a window stands on, as the window sees it: GetDpiForWindow where the
// system has it (Windows 10 1607 on), otherwise the screen's vertical DPI.
UINT WindowDpi(HWND window);

// The outer size of a window whose client area is client at dpi: the frame and caption at that
// DPI where the system can say (AdjustWindowRectExForDpi), otherwise at the system's DPI.
SIZE OuterSizeForClient(SIZE client, DWORD style, DWORD exStyle, UINT dpi);

}  // namespace popuran::win32
