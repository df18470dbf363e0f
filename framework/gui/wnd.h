// A window handle with the few operations the program's classes call on their windows.
// Nothing here owns the window: the system destroys dialogs and their controls, and a
// child window goes with its parent.
#pragma once

#include "framework/gui/win32.h"

#include <string>

class CWnd {
public:
    CWnd() = default;
    virtual ~CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND GetSafeHwnd() const { return m_hWnd; }

    // Creates a child window of `parent` (a standard control's class, or one the program
    // registered) with the id `nID`, hidden unless `dwStyle` has WS_VISIBLE. `lpszText` is
    // UTF-8, so that a label may hold any character whatever the system's code page; the
    // window is a Unicode one. Raises the invalid-argument failure when the system refuses
    // it, or when this object already has a window.
    void CreateChild(const char* lpszClassName, const char* lpszText, DWORD dwStyle, CWnd& parent,
        UINT nID, DWORD dwExStyle = 0);

    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL IsWindowVisible() const;
    BOOL ShowWindow(int nCmdShow);
    BOOL IsIconic() const;
    void GetClientRect(LPRECT lpRect) const;
    void GetWindowRect(LPRECT lpRect) const;
    void MoveWindow(int x, int y, int width, int height, BOOL bRepaint = TRUE);
    // In the program's 8-bit text, as its paths are (framework/narrow_text.h): UTF-8 through
    // the wide calls, or the dialog's code page through the 8-bit ones. So are the texts
    // of MessageBox, and SendMessage and PostMessage are the wide or the 8-bit calls alike.
    void SetWindowText(const std::string& text);
    // UTF-8, for the program's own texts.
    void SetWindowTextUtf8(const std::string& text);
    // The whole text, however long; a character with no UTF-8 form (an unpaired surrogate)
    // comes back in a form no file call takes (framework/win32_text.h).
    std::string GetWindowText() const;
    void SetFont(HFONT hFont, BOOL bRedraw = TRUE);
    HWND SetFocus();
    void Invalidate(BOOL bErase = TRUE);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // A missing caption means the program title, as in every box of the framework.
    int MessageBox(LPCSTR lpszText, LPCSTR lpszCaption = nullptr, UINT nType = MB_OK);

    HWND m_hWnd = nullptr;
};

// Registers the program's own child window class `className` once (later calls find it
// there): the arrow cursor, no background brush (the window paints all of itself), and
// `style` (CS_DBLCLKS for one that takes double-clicks). Raises the invalid-argument
// failure when the system refuses it.
void AfxRegisterChildClass(const wchar_t* className, WNDPROC proc, UINT style = 0);
