#include "framework/gui/wnd.h"

#include "framework/exceptions.h"
#include "framework/gui/app_name.h"
#include "framework/gui/instance_handle.h"
#include "framework/narrow_text.h"
#include "framework/utf16.h"
#include "framework/win32_text.h"

namespace {

// The program's own texts are UTF-8 whatever it names files in; a name in one that is
// not text still shows, its stray bytes marked.
std::wstring WideFromUtf8(const char* text)
{
    const std::u16string wide = AfxUtf8ToUtf16Shown(text);
    return std::wstring(wide.begin(), wide.end());
}

bool IsUtf8()
{
    return AfxGetNarrowText() == NarrowText::utf8;
}

} // namespace

void AfxRegisterChildClass(const wchar_t* className, WNDPROC proc, UINT style)
{
    const HINSTANCE instance = AfxGetInstanceHandle();
    WNDCLASSEXW existing {};
    existing.cbSize = sizeof existing;
    if (::GetClassInfoExW(instance, className, &existing))
        return;
    WNDCLASSEXW windowClass {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = style;
    windowClass.lpfnWndProc = proc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    windowClass.lpszClassName = className;
    if (::RegisterClassExW(&windowClass) == 0)
        AfxThrowInvalidArgException();
}

void CWnd::CreateChild(const char* lpszClassName, const char* lpszText, DWORD dwStyle, CWnd& parent,
    UINT nID, DWORD dwExStyle)
{
    // A second creation would overwrite the handle, leaving the first window alive but out of this
    // object's reach.
    if (m_hWnd != nullptr)
        AfxThrowInvalidArgException();
    const std::wstring className = WideFromUtf8(lpszClassName);
    const std::wstring text = WideFromUtf8(lpszText);
    // A child's menu handle is its id.
    const auto id = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID));
    // The child starts at 0,0 with no size, so it stays unseen, even with WS_VISIBLE, until
    // MoveWindow places it. WS_CHILD needs a parent window that already exists.
    m_hWnd = ::CreateWindowExW(dwExStyle, className.c_str(), text.c_str(), dwStyle | WS_CHILD, 0, 0,
        0, 0, parent.m_hWnd, id, AfxGetInstanceHandle(), nullptr);
    if (m_hWnd == nullptr)
        AfxThrowInvalidArgException();
}

BOOL CWnd::EnableWindow(BOOL bEnable)
{
    return ::EnableWindow(m_hWnd, bEnable);
}

BOOL CWnd::IsWindowEnabled() const
{
    return ::IsWindowEnabled(m_hWnd);
}

BOOL CWnd::IsWindowVisible() const
{
    return ::IsWindowVisible(m_hWnd);
}

BOOL CWnd::ShowWindow(int nCmdShow)
{
    // The result tells whether the window was visible before, not whether the call succeeded.
    return ::ShowWindow(m_hWnd, nCmdShow);
}

BOOL CWnd::IsIconic() const
{
    return ::IsIconic(m_hWnd);
}

void CWnd::GetClientRect(LPRECT lpRect) const
{
    ::GetClientRect(m_hWnd, lpRect);
}

void CWnd::GetWindowRect(LPRECT lpRect) const
{
    ::GetWindowRect(m_hWnd, lpRect);
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL bRepaint)
{
    ::MoveWindow(m_hWnd, x, y, width, height, bRepaint);
}

void CWnd::SetWindowText(const std::string& text)
{
    if (IsUtf8())
        ::SetWindowTextW(m_hWnd, WideFromUtf8(text.c_str()).c_str());
    else
        ::SetWindowTextA(m_hWnd, text.c_str());
}

void CWnd::SetWindowTextUtf8(const std::string& text)
{
    ::SetWindowTextW(m_hWnd, WideFromUtf8(text.c_str()).c_str());
}

std::string CWnd::GetWindowText() const
{
    if (IsUtf8()) {
        const int length = ::GetWindowTextLengthW(m_hWnd);
        if (length <= 0)
            return {};
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        const int copied = ::GetWindowTextW(m_hWnd, text.data(), length + 1);
        text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
        return AfxFromWide(text);
    }
    const int length = ::GetWindowTextLengthA(m_hWnd);
    if (length <= 0)
        return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int copied = ::GetWindowTextA(m_hWnd, text.data(), length + 1);
    text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
    return text;
}

void CWnd::SetFont(HFONT hFont, BOOL bRedraw)
{
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(hFont), MAKELPARAM(bRedraw, 0));
}

HWND CWnd::SetFocus()
{
    return ::SetFocus(m_hWnd);
}

void CWnd::Invalidate(BOOL bErase)
{
    ::InvalidateRect(m_hWnd, nullptr, bErase);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (IsUtf8())
        return ::SendMessageW(m_hWnd, message, wParam, lParam);
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (IsUtf8())
        return ::PostMessageW(m_hWnd, message, wParam, lParam);
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType)
{
    if (lpszCaption == nullptr)
        lpszCaption = AfxGetAppName();
    if (IsUtf8()) {
        return ::MessageBoxW(
            m_hWnd, WideFromUtf8(lpszText).c_str(), WideFromUtf8(lpszCaption).c_str(), nType);
    }
    return ::MessageBoxA(m_hWnd, lpszText, lpszCaption, nType);
}
