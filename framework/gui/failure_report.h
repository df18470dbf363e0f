// The framework's report of a failure that no program code caught.
#pragma once

#include "framework/gui/win32.h"

// Call only inside a catch block. Shows the failure's own text in a box owned by `owner`
// and captioned with the program title: the error icon, or for running out of memory
// the exclamation icon, system-modal. Never throws.
void AfxReportCurrentFailure(HWND owner) noexcept;
