// The application object: exactly one global instance, registered while it is built, so
// that the process entry point can find it and run it.
#pragma once

#include "framework/gui/instance_handle.h"
#include "framework/gui/win32.h"

#include <string>

class CWnd;

// The help command, as sent by the framework's help key and menu items.
inline constexpr UINT ID_HELP = 0xE146;

class CWinApp {
public:
    // No name means the executable's file name without its extension.
    explicit CWinApp(const char* lpszAppName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // TRUE asks for the application's message loop (Run), for a program whose main window
    // InitInstance created; a program that runs everything from here (a modal dialog)
    // returns FALSE and the process ends.
    virtual BOOL InitInstance();
    // Delivers messages until the main window is destroyed; what it ends with.
    virtual int Run();
    // Called for every message Run takes, before it is dispatched; TRUE when handled. The
    // default gives the main window the keyboard of a dialog: Tab and the arrow keys move
    // between its controls, Alt with a letter picks a control by its mnemonic, Enter sends
    // IDOK and Esc IDCANCEL.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual int ExitInstance();

    // Opens the platform's help viewer on the help file named after the executable.
    virtual void OnHelp();
    // Commands that reach the application when no window handled them. TRUE if handled.
    virtual BOOL OnCmdMsg(UINT nID);

    HICON LoadIcon(UINT nIDResource) const;
    // Only recorded: nothing of the program is stored in the registry.
    void SetRegistryKey(const char* lpszRegistryKey);

    const std::string& GetAppName() const { return m_strAppName; }
    const std::string& GetHelpFilePath() const { return m_strHelpFilePath; }
    const std::string& GetRegistryKey() const { return m_strRegistryKey; }

    HINSTANCE m_hInstance = nullptr;
    CWnd* m_pMainWnd = nullptr;

private:
    friend int AfxWinMain(HINSTANCE hInstance);
    void SetModule(HINSTANCE hInstance);

    std::string m_strAppName;
    std::string m_strHelpFilePath;
    std::string m_strRegistryKey;
};

CWinApp* AfxGetApp();
// The program hosts no ActiveX controls, so there is nothing to prepare.
void AfxEnableControlContainer();

// Runs the registered application; WinMain's whole body.
int AfxWinMain(HINSTANCE hInstance);
