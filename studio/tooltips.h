// The tips of the main window's controls (help_text.h's kControlTips), shown when the
// pointer rests on one. Each control has two tools: one for the control itself (and each
// window it is made of, as a drop-down's field), while it is enabled and takes the mouse,
// and one for its rectangle in the window, which answers where the window gets the mouse
// instead (over a disabled control, or a label).
#pragma once

#include "framework/gui/win32.h"

class CStudioTooltips {
public:
    // Creates the tips of `parent`'s controls, which must all be there.
    void Create(HWND parent, UINT dpi);
    // Once the controls moved or the density changed: where each rectangle stands now.
    void Place(UINT dpi);

private:
    HWND m_hWnd = nullptr;
    HWND m_hParent = nullptr;
};
