// Resource identifiers of the Windows programs, shared by their resource scripts and the code.
#pragma once

#define POPURAN_ICON_ID 1

#ifdef __cplusplus
namespace popuran::win32 {
inline constexpr int kApplicationIconId = POPURAN_ICON_ID;
}  // namespace popuran::win32
#endif
