#include "main_app.h"

#include "main_dlg.h"

// The one application object; constructing it registers it with the entry point.
CMainApp theApp;

BOOL CMainApp::InitInstance()
{
    ::InitCommonControls();
    CWinApp::InitInstance();
    AfxEnableControlContainer();
    SetRegistryKey("Local AppWizard-Generated Applications");

    CMainDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    // No message loop of our own: the program ends with its dialog.
    return FALSE;
}
