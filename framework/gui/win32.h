// The one way the GUI layer and the program's front end reach the Win32 headers, so that
// every file sees the same narrow-character API and no min/max macros.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef STRICT
#define STRICT
#endif

#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
