#include "framework/gui/win_app.h"

#include "framework/gui/app_name.h"
#include "framework/gui/failure_report.h"
#include "framework/gui/instance_handle.h"
#include "framework/gui/wnd.h"
#include "framework/narrow_text.h"
#include "framework/win32_text.h"

namespace {

CWinApp* g_pApp = nullptr;

std::string ModulePath(HINSTANCE hInstance)
{
    if (AfxGetNarrowText() == NarrowText::utf8) {
        std::wstring path(MAX_PATH, L'\0');
        for (;;) {
            const DWORD size = static_cast<DWORD>(path.size());
            const DWORD length = ::GetModuleFileNameW(hInstance, path.data(), size);
            if (length < size) {
                path.resize(length);
                return AfxFromWide(path);
            }
            path.resize(path.size() * 2);
        }
    }
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(path.size());
        const DWORD length = ::GetModuleFileNameA(hInstance, path.data(), size);
        if (length < size) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::string::size_type FileNameStart(const std::string& path)
{
    const auto slash = path.find_last_of("\\/:");
    return slash == std::string::npos ? 0 : slash + 1;
}

std::string::size_type ExtensionStart(const std::string& path)
{
    const auto dot = path.find_last_of('.');
    // A dot in a folder name does not count: in "C:\my.dir\prog" the dot is at 5 but the file name
    // starts at 10, so the result is the path's length, 14.
    return dot == std::string::npos || dot < FileNameStart(path) ? path.size() : dot;
}

} // namespace

CWinApp::CWinApp(const char* lpszAppName)
{
    if (lpszAppName != nullptr)
        m_strAppName = lpszAppName;
    g_pApp = this;
    AfxSetAppName(&m_strAppName);
    AfxSetInstanceHandle(&m_hInstance);
}

CWinApp::~CWinApp()
{
    if (g_pApp == this) {
        g_pApp = nullptr;
        AfxSetAppName(nullptr);
        AfxSetInstanceHandle(nullptr);
    }
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::Run()
{
    // Through the 8-bit calls, a character typed that the code page lacks would be lost on
    // its way to a Unicode window.
    const bool wide = AfxGetNarrowText() == NarrowText::utf8;
    MSG msg {};
    while ((wide ? ::GetMessageW(&msg, nullptr, 0, 0) : ::GetMessageA(&msg, nullptr, 0, 0)) > 0) {
        if (PreTranslateMessage(&msg))
            continue;
        ::TranslateMessage(&msg);
        if (wide)
            ::DispatchMessageW(&msg);
        else
            ::DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
}

BOOL CWinApp::PreTranslateMessage(MSG* pMsg)
{
    const HWND main = m_pMainWnd != nullptr ? m_pMainWnd->m_hWnd : nullptr;
    if (main == nullptr)
        return FALSE;
    return AfxGetNarrowText() == NarrowText::utf8 ? ::IsDialogMessageW(main, pMsg)
                                                  : ::IsDialogMessageA(main, pMsg);
}

int CWinApp::ExitInstance()
{
    return 0;
}

void CWinApp::OnHelp()
{
    const HWND owner = m_pMainWnd != nullptr ? m_pMainWnd->m_hWnd : nullptr;
    if (AfxGetNarrowText() == NarrowText::utf8)
        ::WinHelpW(owner, AfxWide(m_strHelpFilePath).c_str(), HELP_FINDER, 0);
    else
        ::WinHelpA(owner, m_strHelpFilePath.c_str(), HELP_FINDER, 0);
}

BOOL CWinApp::OnCmdMsg(UINT nID)
{
    if (nID != ID_HELP)
        return FALSE;
    OnHelp();
    return TRUE;
}

HICON CWinApp::LoadIcon(UINT nIDResource) const
{
    return ::LoadIconA(m_hInstance, MAKEINTRESOURCEA(nIDResource));
}

void CWinApp::SetRegistryKey(const char* lpszRegistryKey)
{
    m_strRegistryKey = lpszRegistryKey;
}

void CWinApp::SetModule(HINSTANCE hInstance)
{
    m_hInstance = hInstance;
    const std::string path = ModulePath(hInstance);
    const auto extension = ExtensionStart(path);
    // A name given to the constructor is kept. Otherwise "C:\bin\Tool.exe" gives "Tool", and the
    // help file becomes "C:\bin\Tool.hlp". The string is changed in place, so the pointer given to
    // AfxSetAppName stays good.
    if (m_strAppName.empty()) {
        const auto start = FileNameStart(path);
        m_strAppName = path.substr(start, extension - start);
    }
    m_strHelpFilePath = path.substr(0, extension) + ".hlp";
}

CWinApp* AfxGetApp()
{
    return g_pApp;
}

void AfxEnableControlContainer()
{
}

int AfxWinMain(HINSTANCE hInstance)
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return 1;
    try {
        app->SetModule(hInstance);
        // When InitInstance returns FALSE the loop is skipped but ExitInstance still runs; after
        // an exception it does not, and the exit code is 1.
        if (app->InitInstance())
            app->Run();
        return app->ExitInstance();
    } catch (...) {
        AfxReportCurrentFailure(nullptr);
        return 1;
    }
}
