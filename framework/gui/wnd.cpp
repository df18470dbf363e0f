#include "framework/gui/wnd.h"

#include "framework/exceptions.h"
#include "framework/gui/app_name.h"
#include "framework/gui/instance_handle.h"

namespace {

std::wstring WideFromUtf8(const char* text)
{
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
    wide.resize(static_cast<std::size_t>(length) - 1);
    return wide;
}

} // namespace

void CWnd::CreateChild(const char* lpszClassName, const char* lpszText, DWORD dwStyle, CWnd& parent,
    UINT nID, DWORD dwExStyle)
{
    if (m_hWnd != nullptr)
        AfxThrowInvalidArgException();
    const std::wstring className = WideFromUtf8(lpszClassName);
    const std::wstring text = WideFromUtf8(lpszText);
    // A child's menu handle is its id.
    const auto id = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID));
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
    ::SetWindowTextA(m_hWnd, text.c_str());
}

void CWnd::SetWindowTextUtf8(const std::string& text)
{
    ::SetWindowTextW(m_hWnd, WideFromUtf8(text.c_str()).c_str());
}

std::string CWnd::GetWindowText() const
{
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
    ::SendMessageA(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), MAKELPARAM(bRedraw, 0));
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
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType)
{
    if (lpszCaption == nullptr)
        lpszCaption = AfxGetAppName();
    return ::MessageBoxA(m_hWnd, lpszText, lpszCaption, nType);
}
