// The device context of one WM_PAINT: BeginPaint on construction, EndPaint on every way
// out, so a failure while painting still validates the window.
#pragma once

#include "framework/gui/wnd.h"

class CPaintDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC();
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

    HDC GetSafeHdc() const { return m_hDC; }
    BOOL DrawIcon(int x, int y, HICON hIcon);

    PAINTSTRUCT m_ps {};

private:
    HWND m_hWnd;
    HDC m_hDC;
};
