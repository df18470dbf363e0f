// A top-level window of the program's own window class, for a program whose main window
// is not a dialog. Its window procedure dispatches through the derived class's message
// map and runs every handler inside one guard, as the dialog does: a failure that no
// program code caught abandons the rest of the handler, is reported, and the window stays
// open. Messages without a row go to the system's default handling, except WM_NEXTDLGCTL,
// which the window answers as a dialog does: the message loop's IsDialogMessage sends it
// for a label's underlined letter (focus on the label, then on to the field after it).
#pragma once

#include "framework/gui/wnd.h"

#include <span>

class CFrameWnd;

// One row of a message map. WM_COMMAND rows are selected by notification code and control
// id and have a command handler; other rows match on the message alone and have a message
// handler, whose result is the message's answer. Exactly one handler is set.
struct WindowMessageEntry {
    UINT message;
    UINT notifyCode;
    UINT controlId;
    LRESULT (CFrameWnd::*onMessage)(WPARAM, LPARAM);
    void (CFrameWnd::*onCommand)();
};

template <class Window>
inline WindowMessageEntry MapMessage(UINT message, LRESULT (Window::*handler)(WPARAM, LPARAM))
{
    return { message, 0, 0, static_cast<LRESULT (CFrameWnd::*)(WPARAM, LPARAM)>(handler), nullptr };
}

template <class Window>
inline WindowMessageEntry MapCommand(UINT notifyCode, UINT controlId, void (Window::*handler)())
{
    return { WM_COMMAND, notifyCode, controlId, nullptr,
        static_cast<void (CFrameWnd::*)()>(handler) };
}

// Also what the keyboard's Enter (IDOK) and Esc (IDCANCEL) send through the message loop.
template <class Window>
inline WindowMessageEntry MapButtonClicked(UINT controlId, void (Window::*handler)())
{
    return MapCommand(BN_CLICKED, controlId, handler);
}

class CFrameWnd : public CWnd {
public:
    CFrameWnd() = default;
    // Destroys the window if it is still there.
    ~CFrameWnd() override;

    // Registers `lpszClassName` on first use (the program's `hIcon`, the arrow cursor, the
    // colour of dialogs as background) and creates the window, hidden, at the system's
    // default place and size: a Unicode window, its class name and title UTF-8. Raises the
    // invalid-argument failure when the system refuses.
    void Create(const char* lpszClassName, const char* lpszTitle, DWORD dwStyle, HICON hIcon,
        DWORD dwExStyle = 0);
    BOOL DestroyWindow();

protected:
    virtual std::span<const WindowMessageEntry> GetMessageMap() const;
    // Lets the default handling answer the message being handled, in place of the handler.
    void Default();
    // The last message the window gets; the object may go from here on.
    virtual void PostNcDestroy();

private:
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    // WM_NEXTDLGCTL: to the control `wParam` when LOWORD(lParam) is set, else to the next
    // (wParam zero) or previous tab stop from the focus.
    void MoveDialogFocus(WPARAM wParam, LPARAM lParam);

    bool m_bUseDefault = false;
};
