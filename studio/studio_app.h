// The application object of VeltranoStudio.exe: reads the command line
// (VeltranoStudio.exe [SCULPT [UV [OUT]]]), opens the main window and runs the message
// loop until it is closed.
#pragma once

#include "framework/gui/win_app.h"

#include <memory>

class CStudioWnd;

class CStudioApp : public CWinApp {
public:
    CStudioApp();
    ~CStudioApp() override;

    BOOL InitInstance() override;
    // F1 opens the help page, wherever the focus is in the window.
    BOOL PreTranslateMessage(MSG* pMsg) override;
    int ExitInstance() override;

private:
    std::unique_ptr<CStudioWnd> m_pWnd;
};
