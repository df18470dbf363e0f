#include "main_app.h"

#include "main_dlg.h"

#include "framework/narrow_text.h"

// The one application object; constructing it registers it with the entry point.
CMainApp theApp;

CMainApp::CMainApp()
{
    // Its file requests give names in the code page, and every file call takes them so,
    // from the first (the program's own path, read before InitInstance).
    AfxSetNarrowText(NarrowText::codePage);
}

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
