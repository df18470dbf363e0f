/*
 * Builds the Help menu, turns F1 into the menu's help command and opens the help page that lies in
 * the program's own folder. The menu item and the key share IDM_HELP_PAGE, so whoever handles that
 * command serves both. Opening tries the system's program for the file first and Notepad second,
 * and a message box tells the user when neither works.
 */
#include "studio/help_menu.h"

#include "framework/win32_text.h"
#include "studio/help_text.h"
#include "studio/res/resource.h"
#include "studio/studio_text.h"

#include <shellapi.h>

#include <string>

namespace {

// The help page's full path: beside the program, wherever it was unpacked.
std::wstring HelpPagePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A result equal to the buffer's size means the path was cut short, so the buffer doubles
        // and the call is made again; a whole path is always shorter than the buffer. Zero is a
        // failure and gives an empty path.
        const DWORD length
            = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    // Cuts after the last separator, which stays, so that the page's name can follow directly.
    path.resize(path.find_last_of(L"\\/") + 1);
    return path + AfxWide(kHelpPageName);
}

} // namespace

void AttachHelpMenu(CWnd& window)
{
    // Until the popup is appended to the bar each handle must be destroyed on its own; afterwards
    // destroying the bar destroys the popup too.
    const HMENU help = ::CreatePopupMenu();
    const HMENU bar = ::CreateMenu();
    if (help == nullptr || bar == nullptr) {
        // The window works without it; F1 still opens the page.
        if (help != nullptr)
            ::DestroyMenu(help);
        if (bar != nullptr)
            ::DestroyMenu(bar);
        return;
    }
    ::AppendMenuW(help, MF_STRING, IDM_HELP_PAGE, AfxWide(kHelpPageItem).c_str());
    ::AppendMenuW(help, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(help, MF_STRING, IDM_HELP_ABOUT, AfxWide(kAboutItem).c_str());
    ::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), AfxWide(kHelpMenu).c_str());
    // The window owns the bar from here on, and destroys it with itself.
    if (!::SetMenu(window.m_hWnd, bar))
        ::DestroyMenu(bar);
}

bool TakeHelpKey(HWND window, const MSG& message)
{
    // The null test also keeps a thread message, whose window is null, from comparing equal to a
    // null `window` below.
    if (message.message != WM_KEYDOWN || message.wParam != VK_F1 || window == nullptr)
        return false;
    // F1 in another top-level window of the same thread is left to that window.
    if (message.hwnd != window && !::IsChild(window, message.hwnd))
        return false;
    ::PostMessageW(window, WM_COMMAND, IDM_HELP_PAGE, 0);
    return true;
}

void OpenHelpPage(CWnd& owner)
{
    const std::wstring path = HelpPagePath();
    const std::string shown = AfxFromWide(path);
    // Looked for before anything is started: Notepad would start even for a file that is missing,
    // and its start would count here as success.
    if (path.empty() || ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        const std::string message = "The help page\n" + shown
            + "\nis not there: it comes beside VeltranoStudio.exe in the package. Unpack the "
              "package again to have it.";
        owner.MessageBox(message.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Values up to 32 are the system's failures. Where no program is set to open text
    // files, Notepad, which every Windows has, opens it.
    if (reinterpret_cast<INT_PTR>(
            ::ShellExecuteW(owner.m_hWnd, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL))
        > 32)
        return;
    // Quoted because the path may hold spaces and is passed as Notepad's command line.
    const std::wstring quoted = L"\"" + path + L"\"";
    if (reinterpret_cast<INT_PTR>(::ShellExecuteW(
            owner.m_hWnd, L"open", L"notepad.exe", quoted.c_str(), nullptr, SW_SHOWNORMAL))
        > 32)
        return;
    const std::string message = "The help page\n" + shown
        + "\ncannot be opened: no program is set to open text files, and Notepad did not "
          "start. Open the file in any text editor.";
    owner.MessageBox(message.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
}

void ShowAbout(CWnd& owner)
{
    owner.MessageBox(kAboutText, kAboutTitle, MB_OK | MB_ICONINFORMATION);
}
