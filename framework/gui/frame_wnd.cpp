#include "framework/gui/frame_wnd.h"

#include "framework/exceptions.h"
#include "framework/gui/failure_report.h"
#include "framework/gui/win_app.h"
#include "framework/utf16.h"

#include <utility>

CFrameWnd::~CFrameWnd()
{
    // The derived part is already gone here, so messages sent during this destruction see
    // CFrameWnd's own empty map and PostNcDestroy. A derived class that must handle WM_DESTROY has
    // to destroy the window earlier.
    DestroyWindow();
}

void CFrameWnd::Create(
    const char* lpszClassName, const char* lpszTitle, DWORD dwStyle, HICON hIcon, DWORD dwExStyle)
{
    if (m_hWnd != nullptr)
        AfxThrowInvalidArgException();
    const HINSTANCE instance = AfxGetInstanceHandle();
    // A Unicode window, so that its children's texts and what is typed into them hold
    // every character.
    const std::u16string className = AfxUtf8ToUtf16Shown(lpszClassName);
    const std::u16string title = AfxUtf8ToUtf16Shown(lpszTitle);
    const auto* wideClassName = reinterpret_cast<const wchar_t*>(className.c_str());
    WNDCLASSEXW existing {};
    existing.cbSize = sizeof existing;
    if (!::GetClassInfoExW(instance, wideClassName, &existing)) {
        WNDCLASSEXW windowClass {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = &CFrameWnd::WindowProc;
        windowClass.hInstance = instance;
        windowClass.hIcon = hIcon;
        windowClass.hIconSm = hIcon;
        windowClass.hCursor = ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
        windowClass.hbrBackground
            = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_3DFACE + 1));
        windowClass.lpszClassName = wideClassName;
        if (::RegisterClassExW(&windowClass) == 0)
            AfxThrowInvalidArgException();
    }
    // WM_NCCREATE ties the handle to this object before any other message arrives.
    ::CreateWindowExW(dwExStyle, wideClassName, reinterpret_cast<const wchar_t*>(title.c_str()),
        dwStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
        instance, this);
    if (m_hWnd == nullptr)
        AfxThrowInvalidArgException();
}

BOOL CFrameWnd::DestroyWindow()
{
    if (m_hWnd == nullptr)
        return FALSE;
    return ::DestroyWindow(m_hWnd);
}

std::span<const WindowMessageEntry> CFrameWnd::GetMessageMap() const
{
    return {};
}

void CFrameWnd::Default()
{
    m_bUseDefault = true;
}

void CFrameWnd::PostNcDestroy()
{
}

LRESULT CALLBACK CFrameWnd::WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CFrameWnd* self = nullptr;
    if (message == WM_NCCREATE) {
        self = static_cast<CFrameWnd*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->m_hWnd = hWnd;
    } else {
        self = reinterpret_cast<CFrameWnd*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    }
    // Messages before WM_NCCREATE (WM_GETMINMAXINFO) belong to the system alone.
    if (self == nullptr)
        return ::DefWindowProcW(hWnd, message, wParam, lParam);

    LRESULT result = 0;
    bool handled = false;
    try {
        result = self->OnMessage(message, wParam, lParam, handled);
    } catch (...) {
        // No failure may unwind through the system's message dispatch; the message counts
        // as handled.
        AfxReportCurrentFailure(hWnd);
        handled = true;
        result = 0;
    }
    if (!handled)
        result = ::DefWindowProcW(hWnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, 0);
        self->m_hWnd = nullptr;
        CWinApp* app = AfxGetApp();
        if (app != nullptr && app->m_pMainWnd == self) {
            app->m_pMainWnd = nullptr;
            ::PostQuitMessage(0);
        }
        self->PostNcDestroy();
    }
    return result;
}

LRESULT CFrameWnd::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
{
    const UINT notifyCode = HIWORD(wParam);
    const UINT controlId = LOWORD(wParam);
    for (const WindowMessageEntry& entry : GetMessageMap()) {
        if (entry.message != message)
            continue;
        if (message == WM_COMMAND
            && (entry.notifyCode != notifyCode || entry.controlId != controlId))
            continue;
        // Handlers that show a box pump messages, so other handlers run nested inside this
        // one; each keeps its own answer.
        struct DefaultScope {
            bool& flag;
            bool outer;
            ~DefaultScope() { flag = outer; }
        } scope { m_bUseDefault, std::exchange(m_bUseDefault, false) };
        LRESULT result = 0;
        if (entry.onCommand != nullptr)
            (this->*entry.onCommand)();
        else
            result = (this->*entry.onMessage)(wParam, lParam);
        handled = !m_bUseDefault;
        return result;
    }
    if (message == WM_NEXTDLGCTL) {
        MoveDialogFocus(wParam, lParam);
        handled = true;
    }
    return 0;
}

void CFrameWnd::MoveDialogFocus(WPARAM wParam, LPARAM lParam)
{
    HWND target = nullptr;
    if (LOWORD(lParam) != 0) {
        target = reinterpret_cast<HWND>(wParam);
    } else {
        HWND from = ::GetFocus();
        if (from != nullptr && !::IsChild(m_hWnd, from))
            from = nullptr;
        target = ::GetNextDlgTabItem(m_hWnd, from, wParam != 0);
    }
    if (target == nullptr || !::IsChild(m_hWnd, target))
        return;
    ::SetFocus(target);
    // As a dialog does: a field reached from the keyboard has its whole text selected, so
    // that typing replaces it.
    if ((::SendMessageW(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) != 0)
        ::SendMessageW(target, EM_SETSEL, 0, -1);
}
