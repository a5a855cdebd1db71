// The Windows headers for the window program, windows.h first as the others need. windows.h
// makes MessageBox a macro, which would rename members of that name; the macro is dropped.
#pragma once

#include <windows.h>
// after windows.h
#include <commdlg.h>
#include <shellapi.h>
#undef MessageBox
