/*
 * Runs a modal dialog and turns the system's dialog messages into calls on a CDialog object.
 * DoModal passes the object's address to DialogProc, which stores it in the window at
 * WM_INITDIALOG and finds it there for later messages. OnMessage then looks for a matching row in
 * the derived class's map, and falls back to OnOK, OnCancel or the application object for
 * commands. The object and its bound controls hold window handles only until WM_NCDESTROY, when
 * Detach clears them.
 */
#include "framework/gui/dialog.h"

#include "framework/exceptions.h"
#include "framework/gui/failure_report.h"
#include "framework/gui/win_app.h"

#include <utility>

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDTemplate(nIDTemplate)
    , m_pParentWnd(pParentWnd)
{
}

CDialog::~CDialog() = default;

INT_PTR CDialog::DoModal()
{
    const HWND parent = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
    return ::DialogBoxParamA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(m_nIDTemplate), parent,
        &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
}

void CDialog::EndDialog(INT_PTR nResult)
{
    ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    // Failure in DoDataExchange is signalled by throwing, not by the result: the exception passes
    // over EndDialog in OnOK and is reported in DialogProc, so the dialog stays open.
    CDataExchange dx { this, bSaveAndValidate };
    DoDataExchange(&dx);
    return TRUE;
}

void CDialog::BindControl(int nIDC, CWnd& control)
{
    // DoDataExchange runs again on each UpdateData, so a control that already has a handle is left
    // alone and enters the list once.
    if (control.m_hWnd != nullptr)
        return;
    const HWND hControl = ::GetDlgItem(m_hWnd, nIDC);
    if (hControl == nullptr)
        AfxThrowInvalidArgException();
    // Listed before it gets its handle: if the list cannot grow, the control stays unbound instead
    // of keeping a handle that Detach would never clear.
    m_boundControls.push_back(&control);
    control.m_hWnd = hControl;
}

void CDialog::DoDataExchange(CDataExchange*)
{
}

std::span<const DialogMessageEntry> CDialog::GetMessageMap() const
{
    return {};
}

void CDialog::OnOK()
{
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::OnPaint()
{
    Default();
}

void CDialog::Default()
{
    m_bUseDefault = true;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    CDialog* self = nullptr;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<CDialog*>(lParam);
        ::SetWindowLongPtrA(hDlg, DWLP_USER, lParam);
        self->m_hWnd = hDlg;
    } else {
        self = reinterpret_cast<CDialog*>(::GetWindowLongPtrA(hDlg, DWLP_USER));
    }
    // Messages that arrive before WM_INITDIALOG belong to the system alone.
    if (self == nullptr)
        return FALSE;

    INT_PTR result = FALSE;
    try {
        result = self->OnMessage(message, wParam, lParam);
    } catch (...) {
        // No failure may unwind through the system's dialog manager; the command counts
        // as handled.
        AfxReportCurrentFailure(hDlg);
        result = TRUE;
    }
    // Detach comes after the handlers because WM_NCDESTROY is the window's last message; until
    // then they can still use the handles.
    if (message == WM_NCDESTROY)
        self->Detach();
    return result;
}

INT_PTR CDialog::OnMessage(UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG)
        return OnInitDialog();
    const UINT notifyCode = HIWORD(wParam);
    const UINT controlId = LOWORD(wParam);
    // The first matching row wins. A click on the OK button has wParam 1: high word 0
    // (BN_CLICKED), low word 1 (IDOK). A row for that pair therefore takes the click before OnOK
    // is considered.
    for (const DialogMessageEntry& entry : GetMessageMap()) {
        if (entry.message != message)
            continue;
        if (message == WM_COMMAND
            && (entry.notifyCode != notifyCode || entry.controlId != controlId))
            continue;
        return Invoke(entry);
    }
    if (message == WM_COMMAND)
        return OnCommand(controlId);
    // The help key arrives as WM_HELP from the focused control.
    if (message == WM_HELP)
        return OnCommand(ID_HELP);
    return FALSE;
}

INT_PTR CDialog::Invoke(const DialogMessageEntry& entry)
{
    // The cursor is itself the answer to WM_QUERYDRAGICON, so it is returned as it is and Default
    // has no part in it.
    if (entry.onQueryCursor != nullptr)
        return reinterpret_cast<INT_PTR>((this->*entry.onQueryCursor)());
    // Handlers that show a box pump messages, so other handlers run nested inside this
    // one; each keeps its own answer.
    struct DefaultScope {
        bool& flag;
        bool outer;
        ~DefaultScope() { flag = outer; }
    } scope { m_bUseDefault, std::exchange(m_bUseDefault, false) };
    (this->*entry.onAction)();
    // The result is computed before scope's destructor puts the outer handler's flag back. If an
    // outer handler called Default and then showed a box, a nested handler starts from false, and
    // the outer one finds its true again afterwards.
    return m_bUseDefault ? FALSE : TRUE;
}

BOOL CDialog::OnCommand(UINT nID)
{
    switch (nID) {
    case IDOK:
        OnOK();
        return TRUE;
    case IDCANCEL:
        OnCancel();
        return TRUE;
    default:
        break;
    }
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(nID);
}

void CDialog::Detach()
{
    for (CWnd* control : m_boundControls)
        control->m_hWnd = nullptr;
    m_boundControls.clear();
    m_hWnd = nullptr;
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd == this)
        app->m_pMainWnd = nullptr;
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    pDX->m_pDlgWnd->BindControl(nIDC, rControl);
}
