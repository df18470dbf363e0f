// The standard controls a window creates as children, beyond buttons: the class names
// they are created with and the few operations the program uses.
#pragma once

#include "framework/gui/wnd.h"
#include "framework/utf16.h"

#include <string>

// A one-line edit field ("Edit"); its text is its value.
class CEdit : public CWnd {
public:
    static constexpr const char* kClassName = "Edit";

    void SetLimitText(UINT nMax) { SendMessage(EM_SETLIMITTEXT, nMax); }
    void SetSel(int start, int end) { SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end); }
};

// A drop-down of earlier values with an edit field ("ComboBox", CBS_DROPDOWN); its text is
// its value, which the list's items only offer.
class CComboBox : public CWnd {
public:
    static constexpr const char* kClassName = "ComboBox";
    void LimitText(UINT nMax) { SendMessage(CB_LIMITTEXT, nMax); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    // `text` in UTF-8.
    int AddString(const std::string& text)
    {
        const std::u16string wide = AfxUtf8ToUtf16Shown(text);
        return static_cast<int>(
            ::SendMessageW(m_hWnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str())));
    }
    int GetCurSel() const { return static_cast<int>(::SendMessageW(m_hWnd, CB_GETCURSEL, 0, 0)); }
    // The edit field inside, or null.
    HWND GetEditHandle() const
    {
        COMBOBOXINFO info {};
        info.cbSize = sizeof info;
        return ::GetComboBoxInfo(m_hWnd, &info) ? info.hwndItem : nullptr;
    }
};

// A label or a line of text ("Static").
class CStatic : public CWnd {
public:
    static constexpr const char* kClassName = "Static";
};

// A progress bar (comctl32's PROGRESS_CLASS).
class CProgressCtrl : public CWnd {
public:
    static constexpr const char* kClassName = PROGRESS_CLASSA;

    void SetRange32(int nLower, int nUpper)
    {
        SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(nLower), nUpper);
    }
    void SetPos(int nPos) { SendMessage(PBM_SETPOS, static_cast<WPARAM>(nPos)); }
};

// A list of text lines ("ListBox").
class CListBox : public CWnd {
public:
    static constexpr const char* kClassName = "ListBox";

    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    // Room for `items` lines of about `bytes` text in all, ahead of adding them one by one.
    void InitStorage(int items, UINT bytes)
    {
        SendMessage(LB_INITSTORAGE, static_cast<WPARAM>(items), static_cast<LPARAM>(bytes));
    }
    // `text` in UTF-8.
    int AddString(const std::string& text)
    {
        const std::u16string wide = AfxUtf8ToUtf16Shown(text);
        return static_cast<int>(
            ::SendMessageW(m_hWnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str())));
    }
    int GetCount() const { return static_cast<int>(::SendMessageW(m_hWnd, LB_GETCOUNT, 0, 0)); }
};
