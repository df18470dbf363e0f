// Drives a running Veltrano.exe (or VeltranoStudio.exe) from another process, the way a
// person uses it: through its windows only. Every wait is bounded; a window that never
// shows fails the test. Texts and paths on this side are UTF-8; they reach the program
// and come back through the wide calls.
#pragma once

#include "framework/gui/win32.h"
#include "screen_icon.h"

#include <string>

// The program under test: VELTRANO_EXE when set, else the one this build made, with
// backslashes as Windows writes them.
std::string ProgramPath();

// What a message box showed, read before it was dismissed.
struct BoxContents {
    std::string caption;
    std::string text;
    BoxIcon icon = BoxIcon::kNone;
    bool systemModal = false;
    HWND owner = nullptr;
};

class AppDriver {
public:
    // Starts the program with `arguments` (quoted as a command line wants them) and waits
    // for its main window: the visible top-level window titled `mainCaption`, by default
    // the dialog's.
    explicit AppDriver(const std::string& exePath, const std::string& arguments = {},
        const char* mainCaption = nullptr);
    // Ends the program if a test left it running.
    ~AppDriver();
    AppDriver(const AppDriver&) = delete;
    AppDriver& operator=(const AppDriver&) = delete;

    HWND MainDialog() const { return m_dialog; }
    HANDLE Process() const { return m_process.hProcess; }

    // Presses a button of the main dialog without waiting for what it opens.
    void Press(int controlId);
    bool IsEnabled(int controlId) const;

    // Waits for the file request with this title, types `path` and confirms it.
    void ChooseFile(const char* title, const std::string& path);
    void CancelFileRequest(const char* title);
    // True while a file request with this title is shown.
    bool HasFileRequest(const char* title) const;

    // Waits for a message box, reads it and answers it with the button `answer`.
    BoxContents AnswerBox(int answer = IDOK);
    // True when no message box of the program is shown after a short settling time.
    bool NoBoxShown();
    // True when a message box of the program is shown now.
    bool BoxShown() const;

    // Closes the main dialog with its close box and waits for the program to end.
    DWORD Close();
    // Waits for the program to end by itself; its exit code.
    DWORD WaitForExit();

private:
    HWND WaitForWindow(const char* what, bool (*accept)(HWND, const void*), const void* arg) const;
    // Waits until the program processed everything sent so far.
    void Settle() const;

    PROCESS_INFORMATION m_process {};
    HWND m_dialog = nullptr;
};
