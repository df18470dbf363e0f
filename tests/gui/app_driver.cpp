/*
 * Starts a program as a separate process and works it from outside, finding its windows by process
 * id, caption and control id and acting on them with window messages. Construction waits for the
 * main window, whose handle the later calls use; destruction ends the program if it still runs.
 * Clicks are posted, so their effects are awaited by polling the program's visible windows against
 * a deadline. The calls must follow the order in which the program shows its windows: a box left
 * open by a file choice has to be answered before the main dialog is used again. Failed waits are
 * thrown as runtime errors.
 */
#include "app_driver.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Generous: under emulation a file request can take many seconds to appear.
constexpr auto kWindowTimeout = 600s;
// Limits a single sent message and the wait for the process to end; waits for windows to come or
// go use the longer kWindowTimeout.
constexpr UINT kMessageTimeoutMs = 120000;
constexpr auto kPoll = 250ms;
constexpr char kMainCaption[] = "    .:: Veltrano ::.";
// The file name box of the common file dialog: a combo box on newer systems, an edit
// control on older ones and in some implementations.
constexpr int kFileNameCombo = 0x47C;
constexpr int kFileNameEdit = 0x480;

std::string ClassOf(HWND hwnd)
{
    // Zeroed, so a failed call yields an empty name that matches no class; names past 63
    // characters are cut.
    char name[64] = "";
    ::GetClassNameA(hwnd, name, sizeof name);
    return name;
}

// Texts and paths are UTF-8 on this side, whatever the programs' code page holds.
std::string Utf8Of(const wchar_t* wide)
{
    // With -1 as the source length the count includes the terminator: "abc" gives 4, an empty text
    // 1 and a failure 0, so the last two both return an empty string.
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1)
        return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
    // Drops the terminator the conversion wrote, which would otherwise count as a character and
    // spoil comparisons with captions.
    text.resize(static_cast<std::size_t>(length) - 1);
    return text;
}

std::wstring WideOf(const std::string& text)
{
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (length <= 1)
        return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), length);
    wide.resize(static_cast<std::size_t>(length) - 1);
    return wide;
}

std::string TextOf(HWND hwnd)
{
    // The text the window manager keeps: reading it never waits for a busy program.
    wchar_t text[1024] = L"";
    ::GetWindowTextW(hwnd, text, 1024);
    return Utf8Of(text);
}

BOOL CALLBACK CollectChild(HWND child, LPARAM list)
{
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    // TRUE keeps the enumeration going; FALSE would end it at the first child.
    return TRUE;
}

std::vector<HWND> Descendants(HWND parent)
{
    // The enumeration also descends into children of children, which is how an edit control nested
    // inside a combo box is found.
    std::vector<HWND> found;
    ::EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Carries the filter into the EnumWindows callback and the matches back out, through its one
// LPARAM.
struct WindowSearch {
    DWORD processId;
    bool dialogsOnly;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM arg)
{
    auto* search = reinterpret_cast<WindowSearch*>(arg);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(hwnd, &owner);
    // "#32770" is the window class of standard dialogs, message boxes among them.
    if (owner == search->processId && ::IsWindowVisible(hwnd)
        && (!search->dialogsOnly || ClassOf(hwnd) == "#32770"))
        search->found.push_back(hwnd);
    return TRUE;
}

// Visible dialog windows of the program: its main dialog, file requests, message boxes.
std::vector<HWND> TopLevelDialogsOf(DWORD processId)
{
    WindowSearch search { processId, true, {} };
    ::EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Every visible top-level window of the program, whatever its class.
std::vector<HWND> TopLevelWindowsOf(DWORD processId)
{
    WindowSearch search { processId, false, {} };
    ::EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The program's windows as text, for the message of a failed wait.
std::string DescribeWindows(DWORD processId)
{
    std::string out;
    for (const HWND hwnd : TopLevelDialogsOf(processId)) {
        out += "\n  window \"" + TextOf(hwnd) + "\"";
        for (const HWND child : Descendants(hwnd))
            out += "\n    " + ClassOf(child) + " id " + std::to_string(::GetDlgCtrlID(child))
                + " \"" + TextOf(child) + "\"";
    }
    return out.empty() ? "\n  (no dialog windows)" : out;
}

bool IsFileRequest(HWND hwnd)
{
    // The file name box is what tells a file request from a message box, since both are dialogs of
    // the same class.
    return ::GetDlgItem(hwnd, kFileNameCombo) != nullptr
        || ::GetDlgItem(hwnd, kFileNameEdit) != nullptr;
}

HWND FileNameEdit(HWND request)
{
    for (const int id : { kFileNameCombo, kFileNameEdit }) {
        const HWND box = ::GetDlgItem(request, id);
        if (box == nullptr)
            continue;
        // On an edit control the box itself is the answer; on a combo box the edit is sought among
        // its descendants.
        if (ClassOf(box) == "Edit")
            return box;
        for (const HWND child : Descendants(box))
            if (ClassOf(child) == "Edit")
                return child;
    }
    return nullptr;
}

bool IsStaticIcon(HWND hwnd)
{
    const auto style = static_cast<DWORD>(::GetWindowLongA(hwnd, GWL_STYLE));
    // The low bits hold one type number, not separate flags: SS_ICON is 3, so a plain bit test
    // would also accept SS_CENTER (1) and SS_RIGHT (2).
    return (style & SS_TYPEMASK) == SS_ICON;
}

// What a click on an enabled button tells its dialog. Posted: the click may open a modal
// window, which must not hold up the driver. Not BM_CLICK: it needs the mouse capture,
// which a window that never became the foreground (no window manager) cannot take.
void Click(HWND button)
{
    if (button == nullptr || !::IsWindowEnabled(button) || !::IsWindowVisible(button))
        throw std::runtime_error("clicked a button that a person could not click");
    // WM_COMMAND carries the control id in the low word and the notification code in the high
    // word.
    const auto id = static_cast<WORD>(::GetDlgCtrlID(button));
    ::PostMessageA(::GetParent(button), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
        reinterpret_cast<LPARAM>(button));
}

void WaitGone(HWND hwnd)
{
    const auto deadline = std::chrono::steady_clock::now() + kWindowTimeout;
    // A hidden window counts as gone too, because a dialog may be hidden before it is destroyed.
    while (::IsWindow(hwnd) && ::IsWindowVisible(hwnd)) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("a window did not close");
        std::this_thread::sleep_for(kPoll);
    }
}

bool AcceptFileRequest(HWND hwnd, const void* arg)
{
    return IsFileRequest(hwnd) && TextOf(hwnd) == static_cast<const char*>(arg);
}

bool AcceptMessageBox(HWND hwnd, const void* arg)
{
    // Takes any dialog that is neither the main one nor a file request. Here arg points to the
    // main window's handle, whereas AcceptFileRequest gets the title itself.
    return hwnd != *static_cast<const HWND*>(arg) && !IsFileRequest(hwnd);
}

} // namespace

AppDriver::AppDriver(
    const std::string& exePath, const std::string& arguments, const char* mainCaption)
{
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    // The quotes keep a path with spaces in one piece. The arguments are appended as given, so the
    // caller must quote them where needed.
    std::string commandLine = "\"" + exePath + "\"";
    if (!arguments.empty())
        commandLine += " " + arguments;
    // CreateProcessW may write into its command line, so it needs a modifiable buffer that
    // outlives the call.
    std::wstring wideLine = WideOf(commandLine);
    if (!::CreateProcessW(WideOf(exePath).c_str(), wideLine.data(), nullptr, nullptr, FALSE, 0,
            nullptr, nullptr, &startup, &m_process))
        throw std::runtime_error("cannot start " + exePath);
    const std::string caption = mainCaption != nullptr ? mainCaption : kMainCaption;
    const auto deadline = std::chrono::steady_clock::now() + kWindowTimeout;
    while (m_dialog == nullptr) {
        // Windows of any class are searched, so the main window need not be a standard dialog.
        for (const HWND hwnd : TopLevelWindowsOf(m_process.dwProcessId))
            if (TextOf(hwnd) == caption)
                m_dialog = hwnd;
        if (m_dialog != nullptr)
            break;
        // A zero timeout only asks whether the process has ended, so an early exit is reported
        // within a poll or so, not after the full deadline.
        if (::WaitForSingleObject(m_process.hProcess, 0) == WAIT_OBJECT_0)
            throw std::runtime_error("the program ended while waiting for its main window");
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("timed out waiting for the main window");
        std::this_thread::sleep_for(kPoll);
    }
    Settle();
}

AppDriver::~AppDriver()
{
    if (m_process.hProcess == nullptr)
        return;
    // Termination is only requested by the call, so the wait lets the process really end before
    // its handles are closed. Its exit code is then 99.
    if (::WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) {
        ::TerminateProcess(m_process.hProcess, 99);
        ::WaitForSingleObject(m_process.hProcess, kMessageTimeoutMs);
    }
    ::CloseHandle(m_process.hThread);
    ::CloseHandle(m_process.hProcess);
}

void AppDriver::Press(int controlId)
{
    // Waits out a busy program first, because Click throws if the button is disabled at that
    // moment.
    Settle();
    Click(::GetDlgItem(m_dialog, controlId));
}

bool AppDriver::IsEnabled(int controlId) const
{
    Settle();
    // A control id that does not exist gives a null handle and so reads as disabled.
    return ::IsWindowEnabled(::GetDlgItem(m_dialog, controlId)) != FALSE;
}

void AppDriver::ChooseFile(const char* title, const std::string& path)
{
    const HWND request = WaitForWindow(title, AcceptFileRequest, title);
    const HWND edit = FileNameEdit(request);
    if (edit == nullptr)
        throw std::runtime_error("the file request has no file name box");
    DWORD_PTR ignored = 0;
    // Sent, not posted: the name must be in the box before OK is clicked, and the string must live
    // until the call returns.
    const std::wstring widePath = WideOf(path);
    ::SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(widePath.c_str()),
        SMTO_ABORTIFHUNG, kMessageTimeoutMs, &ignored);
    Click(::GetDlgItem(request, IDOK));
    // Either the request closes, or it asks something first (overwrite prompt).
    const auto deadline = std::chrono::steady_clock::now() + kWindowTimeout;
    for (;;) {
        if (!::IsWindow(request) || !::IsWindowVisible(request)) {
            Settle();
            return;
        }
        // Returns with the box still open, leaving it for AnswerBox.
        for (const HWND hwnd : TopLevelDialogsOf(m_process.dwProcessId))
            if (AcceptMessageBox(hwnd, &m_dialog))
                return;
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error(std::string("the file request did not accept ") + path);
        std::this_thread::sleep_for(kPoll);
    }
}

void AppDriver::CancelFileRequest(const char* title)
{
    const HWND request = WaitForWindow(title, AcceptFileRequest, title);
    Click(::GetDlgItem(request, IDCANCEL));
    WaitGone(request);
    Settle();
}

bool AppDriver::HasFileRequest(const char* title) const
{
    // Looks once, without waiting, so a request that is still on its way is not seen.
    for (const HWND hwnd : TopLevelDialogsOf(m_process.dwProcessId))
        if (AcceptFileRequest(hwnd, title))
            return true;
    return false;
}

BoxContents AppDriver::AnswerBox(int answer)
{
    const HWND box = WaitForWindow("a message box", AcceptMessageBox, &m_dialog);
    BoxContents contents;
    contents.caption = TextOf(box);
    // Everything is read before the click, since the box and its children are destroyed once it is
    // answered.
    contents.owner = ::GetWindow(box, GW_OWNER);
    const auto exStyle = static_cast<DWORD>(::GetWindowLongA(box, GWL_EXSTYLE));
    // A system-modal message box is given the topmost style, which is visible from another
    // process.
    contents.systemModal = (exStyle & WS_EX_TOPMOST) != 0;
    for (const HWND child : Descendants(box)) {
        if (ClassOf(child) != "Static")
            continue;
        // The icon is a static control as well, so it is sorted out first; of the others, the
        // first with text supplies the message.
        if (IsStaticIcon(child))
            contents.icon = RecognizeBoxIcon(child);
        else if (contents.text.empty())
            contents.text = TextOf(child);
    }
    const HWND button = ::GetDlgItem(box, answer);
    if (button == nullptr)
        throw std::runtime_error("the message box has no button " + std::to_string(answer));
    Click(button);
    WaitGone(box);
    Settle();
    return contents;
}

bool AppDriver::NoBoxShown()
{
    Settle();
    // Gives a box that is about to open a short while to appear; BoxShown looks at once instead.
    std::this_thread::sleep_for(300ms);
    for (const HWND hwnd : TopLevelDialogsOf(m_process.dwProcessId))
        if (AcceptMessageBox(hwnd, &m_dialog))
            return false;
    return true;
}

bool AppDriver::BoxShown() const
{
    for (const HWND hwnd : TopLevelDialogsOf(m_process.dwProcessId))
        if (AcceptMessageBox(hwnd, &m_dialog))
            return true;
    return false;
}

DWORD AppDriver::Close()
{
    Settle();
    ::PostMessageA(m_dialog, WM_CLOSE, 0, 0);
    // The process handle stays valid after the program ends, so the exit code can still be read
    // and the destructor finds nothing to terminate.
    if (::WaitForSingleObject(m_process.hProcess, kMessageTimeoutMs) != WAIT_OBJECT_0)
        throw std::runtime_error("the program did not end when its dialog was closed");
    DWORD code = 0;
    ::GetExitCodeProcess(m_process.hProcess, &code);
    return code;
}

DWORD AppDriver::WaitForExit()
{
    // Sends no request to close: the program must be ending by itself or through an earlier
    // action.
    if (::WaitForSingleObject(m_process.hProcess, kMessageTimeoutMs) != WAIT_OBJECT_0)
        throw std::runtime_error("the program did not end");
    DWORD code = 0;
    ::GetExitCodeProcess(m_process.hProcess, &code);
    return code;
}

HWND AppDriver::WaitForWindow(
    const char* what, bool (*accept)(HWND, const void*), const void* arg) const
{
    const auto deadline = std::chrono::steady_clock::now() + kWindowTimeout;
    for (;;) {
        // Windows are looked at before the process state, and what serves only the error messages;
        // accept and arg decide the match.
        for (const HWND hwnd : TopLevelDialogsOf(m_process.dwProcessId))
            if (accept(hwnd, arg))
                return hwnd;
        if (::WaitForSingleObject(m_process.hProcess, 0) == WAIT_OBJECT_0)
            throw std::runtime_error(std::string("the program ended while waiting for ") + what);
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error(std::string("timed out waiting for ") + what
                + "; the program shows:" + DescribeWindows(m_process.dwProcessId));
        std::this_thread::sleep_for(kPoll);
    }
}

void AppDriver::Settle() const
{
    if (m_dialog == nullptr)
        return;
    // WM_NULL does nothing, but its reply comes only when the dialog's thread takes messages
    // again, which waits out a busy handler. SMTO_NORMAL keeps waiting even if the system deems
    // the program hung. A timeout is not reported here.
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutA(m_dialog, WM_NULL, 0, 0, SMTO_NORMAL, kMessageTimeoutMs, &ignored);
}

std::string ProgramPath()
{
    const char* fromEnvironment = std::getenv("VELTRANO_EXE");
    // The environment variable takes precedence over the path built in at compile time; either may
    // use forward slashes, which become backslashes below.
    std::string path = fromEnvironment != nullptr ? fromEnvironment : VELTRANO_GUI_EXE;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}
