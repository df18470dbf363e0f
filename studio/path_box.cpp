/*
 * Reads a drop-down's item as UTF-8 and scrolls its edit field to the end of the text, both by
 * messages sent straight to the controls.
 */
#include "studio/path_box.h"

#include "framework/win32_text.h"

std::string PathBoxItem(const CComboBox& box, int index)
{
    const LRESULT length
        = ::SendMessageW(box.m_hWnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR)
        return {};
    // The length leaves out the terminating null that CB_GETLBTEXT writes, hence one more, cut off
    // again afterwards.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    ::SendMessageW(box.m_hWnd, CB_GETLBTEXT, static_cast<WPARAM>(index),
        reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return AfxFromWide(text);
}

void ShowPathBoxEnd(const CComboBox& box)
{
    const HWND edit = box.GetEditHandle();
    if (edit == nullptr || ::GetFocus() == edit)
        return;
    // Used as both ends of the selection, it selects nothing and only places the caret.
    const int length = ::GetWindowTextLengthW(edit);
    ::SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(length), length);
    ::SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}
