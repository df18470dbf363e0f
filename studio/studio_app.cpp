#include "studio/studio_app.h"

#include "framework/program_text.h"

#include "studio/help_menu.h"
#include "studio/res/resource.h"
#include "studio/studio_text.h"
#include "studio/studio_wnd.h"

#include <cstdlib>
#include <string>
#include <vector>

// The one application object; constructing it registers it with the entry point.
CStudioApp theApp;

CStudioApp::CStudioApp()
    : CWinApp(kStudioTitle)
{
}

CStudioApp::~CStudioApp() = default;

BOOL CStudioApp::InitInstance()
{
    INITCOMMONCONTROLSEX controls {};
    controls.dwSize = sizeof controls;
    // Tips come with the bar classes.
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES;
    ::InitCommonControlsEx(&controls);
    CWinApp::InitInstance();

    // The wide command line, split as every Windows program's is: any name arrives whole.
    std::vector<std::string> arguments;
    std::string problem;
    const bool whole = AfxProgramArguments(__argc, __argv, arguments, problem);
    StudioPaths paths;
    std::string* const slots[] = { &paths.sculpt, &paths.uv, &paths.output };
    const int given = whole ? static_cast<int>(arguments.size()) - 1 : 0;
    for (int i = 0; i < given && i < 3; ++i)
        *slots[i] = arguments[static_cast<std::size_t>(i) + 1];

    m_pWnd = std::make_unique<CStudioWnd>();
    m_pMainWnd = m_pWnd.get();
    m_pWnd->Open(paths, LoadIcon(IDR_MAINFRAME));
    if (!whole)
        m_pWnd->MessageBox(("VeltranoStudio cannot take its files: " + problem + ".").c_str(),
            nullptr, MB_OK | MB_ICONEXCLAMATION);
    else if (given > 3)
        m_pWnd->MessageBox("VeltranoStudio takes at most three files: the sculpt, the UV file "
                           "and the output. The others were left out.",
            nullptr, MB_OK | MB_ICONEXCLAMATION);
    return TRUE;
}

BOOL CStudioApp::PreTranslateMessage(MSG* pMsg)
{
    if (m_pWnd != nullptr && TakeHelpKey(m_pWnd->m_hWnd, *pMsg))
        return TRUE;
    return CWinApp::PreTranslateMessage(pMsg);
}

int CStudioApp::ExitInstance()
{
    // The window is gone by now; its worker thread ends with it.
    m_pWnd.reset();
    return CWinApp::ExitInstance();
}
