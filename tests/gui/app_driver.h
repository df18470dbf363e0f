// Drives a running Veltrano.exe from another process, the way a person uses it: through
// its windows only. Every wait is bounded; a window that never shows fails the test.
#pragma once

#include "framework/gui/win32.h"

#include <string>

enum class BoxIcon {
    none,
    error,
    information,
    exclamation,
    question,
};

const char* BoxIconName(BoxIcon icon);

// The program under test: VELTRANO_EXE when set, else the one this build made, with
// backslashes as Windows writes them.
std::string ProgramPath();

// What a message box showed, read before it was dismissed.
struct BoxContents {
    std::string caption;
    std::string text;
    BoxIcon icon = BoxIcon::none;
    bool systemModal = false;
    HWND owner = nullptr;
};

class AppDriver {
public:
    // Starts the program and waits for its main dialog.
    explicit AppDriver(const std::string& exePath);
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

    // Closes the main dialog with its close box and waits for the program to end.
    DWORD Close();

private:
    HWND WaitForWindow(const char* what, bool (*accept)(HWND, const void*), const void* arg) const;
    // Waits until the program processed everything sent so far.
    void Settle() const;

    PROCESS_INFORMATION m_process {};
    HWND m_dialog = nullptr;
};
