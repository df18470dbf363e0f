#include "framework/gui/dpi.h"

namespace {

using GetDpiForWindowProc = UINT(WINAPI*)(HWND);
using SystemParametersInfoForDpiProc = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);

// Looked up once by name, so that the program still starts where they are missing.
template <class Proc> Proc User32Proc(const char* name)
{
    const HMODULE user32 = ::GetModuleHandleA("user32.dll");
    if (user32 == nullptr)
        return nullptr;
    // The documented way to call an export by name: its type is known only here.
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(::GetProcAddress(user32, name)));
}

UINT ScreenDpi()
{
    const HDC screen = ::GetDC(nullptr);
    const int dpi = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen != nullptr)
        ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : kBaseDpi;
}

} // namespace

UINT AfxGetWindowDpi(HWND hWnd)
{
    static const auto getDpiForWindow = User32Proc<GetDpiForWindowProc>("GetDpiForWindow");
    if (getDpiForWindow != nullptr) {
        const UINT dpi = getDpiForWindow(hWnd);
        if (dpi != 0)
            return dpi;
    }
    return ScreenDpi();
}

CFont::~CFont()
{
    if (m_hObject != nullptr)
        ::DeleteObject(m_hObject);
}

void CFont::CreateMessageFont(UINT dpi)
{
    // The per-density call exists in the wide form only.
    static const auto forDpi
        = User32Proc<SystemParametersInfoForDpiProc>("SystemParametersInfoForDpi");
    NONCLIENTMETRICSW metrics {};
    metrics.cbSize = sizeof metrics;
    LOGFONTW font {};
    if (forDpi != nullptr && forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi)) {
        font = metrics.lfMessageFont;
    } else if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        // At the screen's density: scaled from there.
        font = metrics.lfMessageFont;
        font.lfHeight
            = ::MulDiv(font.lfHeight, static_cast<int>(dpi), static_cast<int>(ScreenDpi()));
    } else {
        return;
    }
    const HFONT created = ::CreateFontIndirectW(&font);
    if (created == nullptr)
        return;
    if (m_hObject != nullptr)
        ::DeleteObject(m_hObject);
    m_hObject = created;
}
