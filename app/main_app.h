// The application object: prepares the process and runs the main dialog once.
#pragma once

#include "framework/gui/win_app.h"

class CMainApp : public CWinApp {
public:
    CMainApp();
    ~CMainApp() override = default;

    BOOL InitInstance() override;
};
