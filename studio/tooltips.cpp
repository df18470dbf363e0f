/*
 * Registers the tips of kControlTips with one tooltip window and keeps their rectangles in step
 * with the layout. Create adds, for each control it finds, a tool per window (the control and its
 * descendants) and a tool for its area in the parent, then ends in Place. Place finds the area
 * tools again by parent and control id, so both must build that pair alike. Without a tooltip
 * window Place does nothing.
 */
#include "studio/tooltips.h"

#include "framework/gui/dpi.h"
#include "framework/gui/instance_handle.h"
#include "framework/win32_text.h"
#include "studio/help_text.h"

#include <commctrl.h>

#include <string>

namespace {

// Wide enough for a sentence or two a line.
constexpr int kTipWidth = 360;

TTTOOLINFOW ToolInfo(HWND parent, UINT flags, UINT_PTR id)
{
    TTTOOLINFOW info {};
    info.cbSize = sizeof info;
    info.uFlags = flags;
    info.hwnd = parent;
    info.uId = id;
    return info;
}

struct ToolAdding {
    HWND tips;
    HWND parent;
    wchar_t* text;
};

// TTF_IDISHWND makes the window handle the tool's id, so no rectangle is needed; TTF_SUBCLASS lets
// the tooltip see that window's mouse messages without a message loop relaying them.
void AddOwnTool(const ToolAdding& adding, HWND window)
{
    TTTOOLINFOW own
        = ToolInfo(adding.parent, TTF_IDISHWND | TTF_SUBCLASS, reinterpret_cast<UINT_PTR>(window));
    own.lpszText = adding.text;
    ::SendMessageW(adding.tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&own));
}

// A control made of windows of its own (a drop-down's field) takes the mouse in them.
BOOL CALLBACK AddPartTool(HWND part, LPARAM arg)
{
    AddOwnTool(*reinterpret_cast<const ToolAdding*>(arg), part);
    return TRUE;
}

// A tool's rectangle is in its window's client coordinates, while GetWindowRect answers in screen
// ones; the count of 2 maps both corners.
RECT RectInParent(HWND parent, HWND control)
{
    RECT rect {};
    ::GetWindowRect(control, &rect);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

} // namespace

void CStudioTooltips::Create(HWND parent, UINT dpi)
{
    m_hParent = parent;
    m_hWnd = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
        WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
        CW_USEDEFAULT, parent, nullptr, AfxGetInstanceHandle(), nullptr);
    // Without tips the window still works.
    if (m_hWnd == nullptr)
        return;
    for (const ControlTip& tip : kControlTips) {
        const HWND control = ::GetDlgItem(parent, tip.id);
        if (control == nullptr)
            continue;
        std::wstring text = AfxWide(tip.text);
        const ToolAdding adding { m_hWnd, parent, text.data() };
        AddOwnTool(adding, control);
        ::EnumChildWindows(control, AddPartTool, reinterpret_cast<LPARAM>(&adding));
        TTTOOLINFOW area = ToolInfo(parent, TTF_SUBCLASS, static_cast<UINT_PTR>(tip.id));
        area.lpszText = text.data();
        area.rect = RectInParent(parent, control);
        ::SendMessageW(m_hWnd, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&area));
    }
    Place(dpi);
}

void CStudioTooltips::Place(UINT dpi)
{
    if (m_hWnd == nullptr)
        return;
    ::SendMessageW(m_hWnd, TTM_SETMAXTIPWIDTH, 0, AfxScaleForDpi(kTipWidth, dpi));
    for (const ControlTip& tip : kControlTips) {
        const HWND control = ::GetDlgItem(m_hParent, tip.id);
        if (control == nullptr)
            continue;
        // The parent and id alone pick the tool; its flags and text stay as Create set them.
        TTTOOLINFOW area = ToolInfo(m_hParent, 0, static_cast<UINT_PTR>(tip.id));
        area.rect = RectInParent(m_hParent, control);
        ::SendMessageW(m_hWnd, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&area));
    }
}
