// Pixel density for a program that says in its manifest that it follows each monitor's
// density: the density a window is shown at, the sizes scaled to it, and the system's
// message font at that density. Systems before Windows 10 (1607) lack the per-window
// calls; there the screen's density stands for every window.
#pragma once

#include "framework/gui/win32.h"

// What Windows calls 100%.
inline constexpr UINT kBaseDpi = 96;

// The density `hWnd` is shown at (kBaseDpi when it cannot be told).
UINT AfxGetWindowDpi(HWND hWnd);

// `value` (a size at kBaseDpi) at `dpi`, rounded.
inline int AfxScaleForDpi(int value, UINT dpi)
{
    return ::MulDiv(value, static_cast<int>(dpi), static_cast<int>(kBaseDpi));
}

// The font the system gives message boxes and dialogs, owned: deleted with the object.
class CFont {
public:
    CFont() = default;
    ~CFont();
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    // Replaces the font held by the system's message font at `dpi`; keeps the old one when
    // the system refuses.
    void CreateMessageFont(UINT dpi);
    HFONT GetSafeHandle() const { return m_hObject; }

private:
    HFONT m_hObject = nullptr;
};
