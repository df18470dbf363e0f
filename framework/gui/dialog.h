// A modal dialog run from a dialog template. The dialog procedure dispatches through the
// derived class's message map, and runs every handler inside one guard: a failure that
// no program code caught abandons the rest of the handler, is reported, and the dialog
// stays open.
#pragma once

#include "framework/gui/wnd.h"

#include <span>
#include <vector>

class CDialog;

class CDataExchange {
public:
    CDialog* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
};

// One row of a message map. For WM_COMMAND rows the notification code and control id
// select the row; other messages match on the message alone. Exactly one handler is set.
struct DialogMessageEntry {
    UINT message;
    UINT notifyCode;
    UINT controlId;
    void (CDialog::*onAction)();
    HCURSOR (CDialog::*onQueryCursor)();
};

template <class Dialog> inline DialogMessageEntry MapPaint(void (Dialog::*handler)())
{
    return { WM_PAINT, 0, 0, static_cast<void (CDialog::*)()>(handler), nullptr };
}

template <class Dialog> inline DialogMessageEntry MapQueryDragIcon(HCURSOR (Dialog::*handler)())
{
    return { WM_QUERYDRAGICON, 0, 0, nullptr, static_cast<HCURSOR (CDialog::*)()>(handler) };
}

template <class Dialog>
inline DialogMessageEntry MapButtonClicked(UINT controlId, void (Dialog::*handler)())
{
    return { WM_COMMAND, BN_CLICKED, controlId, static_cast<void (CDialog::*)()>(handler),
        nullptr };
}

class CDialog : public CWnd {
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    INT_PTR DoModal();
    void EndDialog(INT_PTR nResult);

    virtual BOOL OnInitDialog();
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // Attaches a control of this dialog once; it is detached when the dialog goes away.
    void BindControl(int nIDC, CWnd& control);

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual std::span<const DialogMessageEntry> GetMessageMap() const;

    virtual void OnOK();
    virtual void OnCancel();
    void OnPaint();
    // Lets the system's dialog handling process the message being handled.
    void Default();

private:
    static INT_PTR CALLBACK DialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Invoke(const DialogMessageEntry& entry);
    BOOL OnCommand(UINT nID);
    void Detach();

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
    std::vector<CWnd*> m_boundControls;
    bool m_bUseDefault = false;
};

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
