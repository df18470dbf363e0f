#include "studio/empty_hint.h"

#include "framework/exceptions.h"
#include "framework/gui/dpi.h"
#include "framework/gui/instance_handle.h"
#include "framework/gui/paint_dc.h"
#include "framework/win32_text.h"
#include "preview/preview_palette.h"

namespace {

constexpr char kClassName[] = "VeltranoStudioHint";
constexpr wchar_t kWideClassName[] = L"VeltranoStudioHint";
// Light enough to read on the picture's background, dim enough not to be taken for it.
constexpr COLORREF kTextColour = RGB(200, 204, 212);
constexpr int kTextWidth = 420;

} // namespace

void CEmptyHint::Create(CWnd& picture, UINT nID, const char* text)
{
    AfxRegisterChildClass(kWideClassName, &CEmptyHint::WindowProc);
    CreateChild(kClassName, text, 0, picture, nID);
    ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

void CEmptyHint::Place(SIZE area, HFONT font)
{
    m_hFont = font;
    MoveWindow(0, 0, area.cx, area.cy);
    Invalidate(FALSE);
}

void CEmptyHint::Show(bool shown)
{
    // By its own style: the window counts as hidden while its parent's drawing is held.
    if (((::GetWindowLongW(m_hWnd, GWL_STYLE) & WS_VISIBLE) != 0) != shown)
        ShowWindow(shown ? SW_SHOWNA : SW_HIDE);
}

LRESULT CALLBACK CEmptyHint::WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<CEmptyHint*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_NCHITTEST:
        // The picture area takes the mouse (its tip, a drop) as if the text were not there.
        return HTTRANSPARENT;
    case WM_PAINT:
        if (self != nullptr) {
            self->OnPaint();
            return 0;
        }
        break;
    case WM_NCDESTROY:
        if (self != nullptr)
            self->m_hWnd = nullptr;
        break;
    default:
        break;
    }
    return ::DefWindowProcW(hWnd, message, wParam, lParam);
}

void CEmptyHint::OnPaint()
{
    CPaintDC dc(this);
    const HDC hdc = dc.GetSafeHdc();
    RECT client;
    GetClientRect(&client);
    const HBRUSH brush = ::CreateSolidBrush(RGB(kBackground.r, kBackground.g, kBackground.b));
    ::FillRect(hdc, &client, brush);
    ::DeleteObject(brush);
    const std::wstring text = AfxWide(GetWindowText());
    const HGDIOBJ oldFont = m_hFont != nullptr ? ::SelectObject(hdc, m_hFont) : nullptr;
    ::SetTextColor(hdc, kTextColour);
    ::SetBkMode(hdc, TRANSPARENT);
    // A column in the middle of the area, as wide as reads well.
    const int width = AfxScaleForDpi(kTextWidth, AfxGetWindowDpi(m_hWnd));
    RECT column = client;
    if (column.right - column.left > width) {
        column.left = (client.right - width) / 2;
        column.right = column.left + width;
    }
    RECT measured = column;
    constexpr UINT kFlags = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX;
    ::DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &measured, kFlags | DT_CALCRECT);
    const int height = measured.bottom - measured.top;
    column.top = (client.bottom - height) / 2;
    column.bottom = column.top + height;
    ::DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &column, kFlags);
    if (oldFont != nullptr)
        ::SelectObject(hdc, oldFont);
}
