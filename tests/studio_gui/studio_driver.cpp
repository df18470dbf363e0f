/*
 * Drives a program's window from outside its process: controls are found by id under the main
 * window, messages are sent or posted to them, and the answers come back as text, states, counts
 * or pixels. Sent messages return once the window has handled them, while posted ones return at
 * once, so the keys, drops and pointer moves that are posted are followed by a wait or a poll. The
 * waits poll what a person could see, such as which button is visible or what the picture's text
 * says. Data that a message cannot carry across processes is first written into the program's
 * memory. Most failures throw, but a few waits hand back the last value seen so that a test can
 * compare it.
 */
#include "studio_driver.h"

#include "studio/res/resource.h"
#include "studio/studio_text.h"

#include <commctrl.h>
#include <shlobj.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>

namespace {

using namespace std::chrono_literals;

// Each wait for a run or a picture takes this as a fresh deadline, so a conversion followed by its
// picture may last up to twice as long.
constexpr auto kRunTimeout = 600s;
constexpr auto kPoll = 10ms;
constexpr UINT kMessageTimeoutMs = 60000;

// Converts in two calls, the first only measuring. The length passed leaves out the terminator, so
// the result has none to trim and zeros inside the text survive. An "é" is one wide unit and
// becomes two bytes; an empty string measures 0 and stays empty.
std::string Utf8(const std::wstring& wide)
{
    const int length = ::WideCharToMultiByte(
        CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()), text.data(),
        length, nullptr, nullptr);
    return text;
}

// The reverse of Utf8, with the same measure-then-fill pair; the length is in wide units, not
// bytes.
std::wstring Wide(const std::string& utf8)
{
    const int length = ::MultiByteToWideChar(
        CP_UTF8, 0, utf8.c_str(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(
        CP_UTF8, 0, utf8.c_str(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

// Returns only after the window has handled the message, and throws on a timeout or a failed send,
// so a hung program ends the test instead of blocking it. For standard messages such as WM_GETTEXT
// or LB_GETTEXT, Windows copies the buffers between the processes, so local pointers may be
// passed. It does not for messages from WM_USER up, which is why AskTips goes another way.
LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    if (!::SendMessageTimeoutW(
            hwnd, message, wParam, lParam, SMTO_NORMAL, kMessageTimeoutMs, &result))
        throw std::runtime_error("the window did not answer a message");
    return static_cast<LRESULT>(result);
}

// Handed through EnumWindows: the process id is set before the call, the count grows during it.
struct WindowCount {
    DWORD processId;
    std::size_t count;
};

BOOL CALLBACK CountVisible(HWND hwnd, LPARAM arg)
{
    auto* search = reinterpret_cast<WindowCount*>(arg);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(hwnd, &owner);
    // A tip shown where the pointer rests asks nothing: not counted.
    wchar_t name[64] = L"";
    ::GetClassNameW(hwnd, name, 64);
    if (owner == search->processId && ::IsWindowVisible(hwnd)
        && ::lstrcmpiW(name, TOOLTIPS_CLASSW) != 0)
        ++search->count;
    return TRUE;
}

// Makes one command line with each path in quotes, so that spaces do not split it: "a b" and "c"
// become "a b" "c". No paths give an empty line.
std::string Quoted(const std::vector<std::string>& paths)
{
    std::string line;
    for (const std::string& path : paths)
        line += (line.empty() ? "\"" : " \"") + path + "\"";
    return line;
}

struct TipSearch {
    HWND owner;
    HWND found;
};

// Stops at the first tooltip window owned by the wanted window. Matching the owner as well as the
// class keeps out the tips of other programs on the desktop.
BOOL CALLBACK FindTips(HWND hwnd, LPARAM arg)
{
    auto* search = reinterpret_cast<TipSearch*>(arg);
    wchar_t name[64] = L"";
    ::GetClassNameW(hwnd, name, 64);
    if (::GetWindow(hwnd, GW_OWNER) == search->owner && ::lstrcmpiW(name, TOOLTIPS_CLASSW) == 0) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// EnumChildWindows also visits children of children, such as the edit field inside a drop-down;
// the parent test keeps only the window's own controls.
BOOL CALLBACK CollectIds(HWND hwnd, LPARAM arg)
{
    auto* ids = reinterpret_cast<std::pair<HWND, std::vector<int>>*>(arg);
    if (::GetParent(hwnd) == ids->first)
        ids->second.push_back(::GetDlgCtrlID(hwnd));
    return TRUE;
}

struct TitleSearch {
    std::wstring part;
    HWND found;
};

// Looks at the top-level windows of every process, visible ones only, for a title that contains
// the text. The search ends at the first match, so the text must be distinctive enough.
BOOL CALLBACK FindTitled(HWND hwnd, LPARAM arg)
{
    auto* search = reinterpret_cast<TitleSearch*>(arg);
    wchar_t title[512] = L"";
    ::GetWindowTextW(hwnd, title, 512);
    if (::IsWindowVisible(hwnd) && std::wstring(title).find(search->part) != std::wstring::npos) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

} // namespace

// Only builds the path and does not check that the file exists. It is empty when the application
// data folder cannot be found.
std::string SettingsFile()
{
    char appData[MAX_PATH] = "";
    if (FAILED(::SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, appData)))
        return {};
    return std::string(appData) + "\\Veltrano\\VeltranoStudio.ini";
}

// Unlike the driver's lookups this returns null after a minute instead of throwing, so the caller
// must check the handle.
HWND WaitForWindowTitled(const std::string& part)
{
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    TitleSearch search { Wide(part), nullptr };
    while (search.found == nullptr && std::chrono::steady_clock::now() < deadline) {
        ::EnumWindows(FindTitled, reinterpret_cast<LPARAM>(&search));
        if (search.found == nullptr)
            std::this_thread::sleep_for(50ms);
    }
    return search.found;
}

// A tooltip is a popup owned by the window, not its child, so it is searched for among the
// top-level windows and not through Control.
HWND StudioDriver::TipsWindow() const
{
    TipSearch search { Main(), nullptr };
    ::EnumWindows(FindTips, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr)
        throw std::runtime_error("the window has no tips");
    return search.found;
}

// A tooltip knows its tools by a number: here the id itself for an area of the window, or the
// window handle for a control. Asking with the wrong kind finds no tool.
std::string StudioDriver::TipOf(int id, bool byArea) const
{
    return AskTips(
        byArea ? static_cast<UINT_PTR>(id) : reinterpret_cast<UINT_PTR>(Control(id)), TTM_GETTEXTW);
}

// Gives an empty string when no tip appears within ten seconds. The tool id passed on is 0 because
// TTM_GETCURRENTTOOLW fills in the tool by itself.
std::string StudioDriver::ShownTip() const
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!::IsWindowVisible(TipsWindow())) {
        if (std::chrono::steady_clock::now() > deadline)
            return {};
        std::this_thread::sleep_for(kPoll);
    }
    return AskTips(0, TTM_GETCURRENTTOOLW);
}

// The tooltip reads and writes through the pointer it is given, and that pointer must be valid in
// the program. So a structure and its text buffer are placed there, the message is sent, and the
// text is read back. The text starts as zeros, so a tool without a tip gives an empty string, as
// does a failed copy. Both processes must agree on the layout of TTTOOLINFOW, which means the same
// pointer size.
std::string StudioDriver::AskTips(UINT_PTR toolId, UINT message) const
{
    const HWND tips = TipsWindow();
    struct Remote {
        TTTOOLINFOW info;
        wchar_t text[2048];
    };
    // This address means something only in the program: here it is used for computing addresses
    // and for the memory calls, never read through.
    auto* remote = static_cast<Remote*>(::VirtualAllocEx(
        m_app.Process(), nullptr, sizeof(Remote), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (remote == nullptr)
        throw std::runtime_error("no memory in the program for the tip");
    auto local = std::make_unique<Remote>();
    local->info.cbSize = sizeof local->info;
    local->info.hwnd = Main();
    local->info.uId = toolId;
    // Points into the program's copy, not the local one, since the tooltip writes the text there.
    local->info.lpszText = remote->text;
    std::string text;
    if (::WriteProcessMemory(m_app.Process(), remote, local.get(), sizeof(Remote), nullptr)) {
        // TTM_GETTEXTW takes the room for the text; TTM_GETCURRENTTOOLW none.
        const WPARAM room = message == TTM_GETTEXTW ? std::size(local->text) : 0;
        Send(tips, message, room, reinterpret_cast<LPARAM>(remote));
        if (::ReadProcessMemory(
                m_app.Process(), remote->text, local->text, sizeof local->text, nullptr)) {
            // The conversion below reads up to the first zero, so one is guaranteed even if the
            // buffer came back full.
            local->text[std::size(local->text) - 1] = L'\0';
            text = Utf8(local->text);
        }
    }
    ::VirtualFreeEx(m_app.Process(), remote, 0, MEM_RELEASE);
    return text;
}

std::vector<int> StudioDriver::ControlIds() const
{
    std::pair<HWND, std::vector<int>> ids { Main(), {} };
    ::EnumChildWindows(Main(), CollectIds, reinterpret_cast<LPARAM>(&ids));
    return ids.second;
}

StudioDriver::StudioDriver(const std::vector<std::string>& paths)
    : m_app(ProgramPath(), Quoted(paths), kStudioTitle)
{
    // The pointer goes to the screen's far corner, off the window: resting on a control it
    // would show that control's tip over the window, and in its screenshots.
    ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1);
}

// Throws instead of returning null, so callers can use the handle unchecked. GetDlgItem looks only
// at direct children, so a control nested in another one is not found here.
HWND StudioDriver::Control(int id) const
{
    const HWND control = ::GetDlgItem(Main(), id);
    if (control == nullptr)
        throw std::runtime_error("the window has no control " + std::to_string(id));
    return control;
}

// Uses messages because GetWindowText does not fetch the text of a control in another process.
// WM_GETTEXTLENGTH may report more than there is, so the string is cut to the count that
// WM_GETTEXT says it copied.
std::string StudioDriver::Text(int id) const
{
    const HWND control = Control(id);
    const auto length = static_cast<std::size_t>(Send(control, WM_GETTEXTLENGTH, 0, 0));
    std::wstring text(length + 1, L'\0');
    const auto copied = static_cast<std::size_t>(
        Send(control, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data())));
    text.resize(copied);
    return Utf8(text);
}

void StudioDriver::SetText(int id, const std::string& text)
{
    const std::wstring wide = Wide(text);
    // A drop-down's field tells nobody of a text set from outside; its whole text replaced
    // as by typing, it tells the window.
    if (const HWND field = FieldOf(id)) {
        // From 0 to -1 selects the whole text, so that the next message replaces it instead of
        // inserting into it.
        Send(field, EM_SETSEL, 0, -1);
        Send(field, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(wide.c_str()));
        return;
    }
    Send(Control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

// A drop-down with an edit field gives the keyboard focus to that field, so this is the handle to
// compare with Focus or pass to WaitForFocus.
HWND StudioDriver::FocusOf(int id) const
{
    const HWND field = FieldOf(id);
    return field != nullptr ? field : Control(id);
}

// Null for a control without an edit field inside, a plain edit control included; SetText and
// FocusOf choose their path by that.
HWND StudioDriver::FieldOf(int id) const
{
    return ::FindWindowExW(Control(id), nullptr, L"Edit", nullptr);
}

// CB_GETLBTEXT takes no buffer size and writes the terminator too, so each buffer is made from the
// item's own length plus one.
std::vector<std::string> StudioDriver::Items(int id) const
{
    const HWND box = Control(id);
    const auto count = Send(box, CB_GETCOUNT, 0, 0);
    std::vector<std::string> items;
    for (WPARAM i = 0; i < static_cast<WPARAM>(count); ++i) {
        const auto length = static_cast<std::size_t>(Send(box, CB_GETLBTEXTLEN, i, 0));
        std::wstring item(length + 1, L'\0');
        Send(box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()));
        item.resize(length);
        items.push_back(Utf8(item));
    }
    return items;
}

void StudioDriver::PressCtrl(char letter)
{
    // Ctrl held as the program's thread sees it: its input state shared with this thread's
    // for the press, then let go.
    const DWORD program = ::GetWindowThreadProcessId(Main(), nullptr);
    const DWORD self = ::GetCurrentThreadId();
    if (!::AttachThreadInput(self, program, TRUE))
        throw std::runtime_error("cannot share the program's input state");
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    // The high bit of a key's byte means that it is down.
    keys[VK_CONTROL] = keys[VK_LCONTROL] = 0x80;
    ::SetKeyboardState(keys);
    const HWND focus = Focus();
    const HWND target = focus != nullptr ? focus : Main();
    // Sent, not posted: the key has to be handled while Ctrl still reads as held, before the state
    // is restored below. The letter must be a capital, since virtual key codes for letters are
    // those of 'A' to 'Z'; 'a' is 0x61, the code of the keypad's 1.
    Send(target, WM_KEYDOWN, static_cast<WPARAM>(letter), 1);
    keys[VK_CONTROL] = keys[VK_LCONTROL] = 0;
    ::SetKeyboardState(keys);
    ::AttachThreadInput(self, program, FALSE);
}

// Only one window can have the clipboard open at a time, so opening is retried 100 times, 10 ms
// apart, about a second in all, before it throws. A clipboard without text gives an empty string.
std::string StudioDriver::ClipboardText() const
{
    std::string text;
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (::OpenClipboard(nullptr)) {
            if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
                if (const auto* wide = static_cast<const wchar_t*>(::GlobalLock(data))) {
                    text = Utf8(wide);
                    ::GlobalUnlock(data);
                }
            }
            ::CloseClipboard();
            return text;
        }
        std::this_thread::sleep_for(kPoll);
    }
    throw std::runtime_error("the clipboard could not be opened");
}

void StudioDriver::EmptyClipboard()
{
    if (::OpenClipboard(nullptr)) {
        ::EmptyClipboard();
        ::CloseClipboard();
    }
}

bool StudioDriver::IsVisible(int id) const
{
    return ::IsWindowVisible(Control(id)) != FALSE;
}

bool StudioDriver::IsEnabled(int id) const
{
    return ::IsWindowEnabled(Control(id)) != FALSE;
}

// A three-state box in its middle state counts as not checked.
bool StudioDriver::IsChecked(int id) const
{
    return Send(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// A message would reach a hidden or disabled button all the same, so this check keeps a test from
// doing what a person could not.
HWND StudioDriver::Clickable(int id) const
{
    const HWND button = Control(id);
    if (!::IsWindowVisible(button) || !::IsWindowEnabled(button))
        throw std::runtime_error("clicked a button that a person could not click: " + Text(id));
    return button;
}

// Returns when the click has been handled completely. A click that opens a modal box would
// therefore hold the caller until the box closes or Send times out; ClickOpening is for those.
void StudioDriver::Click(int id)
{
    Send(Clickable(id), BM_CLICK, 0, 0);
}

// Posts the click and returns before it is handled, leaving the caller free to find and answer the
// box it opens.
void StudioDriver::ClickOpening(int id)
{
    ::PostMessageW(Clickable(id), BM_CLICK, 0, 0);
}

// Null when the thread has no focused window or cannot be asked; the key methods then use the main
// window.
HWND StudioDriver::Focus() const
{
    // The focus of another thread: asked through that thread's input state.
    GUITHREADINFO info {};
    info.cbSize = sizeof info;
    const DWORD thread = ::GetWindowThreadProcessId(Main(), nullptr);
    return ::GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

// Posted so that the keys pass through the program's message loop, as typed ones do, where dialog
// navigation is handled. The call returns before that, so a change of focus needs WaitForFocus. In
// the key-up, bits 30 and 31 say that the key was down and is now released; the low 1 is the
// repeat count.
void StudioDriver::PressKey(UINT virtualKey)
{
    const HWND focus = Focus();
    const HWND target = focus != nullptr ? focus : Main();
    ::PostMessageW(target, WM_KEYDOWN, virtualKey, 1);
    ::PostMessageW(target, WM_KEYUP, virtualKey, static_cast<LPARAM>(0xC0000001u));
}

void StudioDriver::PressAlt(char letter)
{
    const HWND focus = Focus();
    const HWND target = focus != nullptr ? focus : Main();
    // Bit 29: Alt held.
    ::PostMessageW(target, WM_SYSCHAR, static_cast<WPARAM>(letter), (1 << 29) | 1);
}

// Returns whatever has the focus after at most five seconds, so that a failed comparison can show
// where it went.
HWND StudioDriver::WaitForFocus(HWND expected) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    HWND focus = Focus();
    while (focus != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kPoll);
        focus = Focus();
    }
    return focus;
}

// A visible Cancel button stands for a run in progress. A box is treated as a failure at once,
// without waiting for the timeout.
void StudioDriver::WaitUntilRunning()
{
    const auto deadline = std::chrono::steady_clock::now() + kRunTimeout;
    while (!IsVisible(IDC_CANCEL)) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("no run started");
        if (m_app.BoxShown())
            throw std::runtime_error("a box showed instead of a run");
        std::this_thread::sleep_for(kPoll);
    }
}

// True when the run ended without a box, false as soon as a box shows, whether during the run or
// at its end; a timeout throws. With no run under way it returns at once, so it cannot tell a
// finished run from one not yet started.
bool StudioDriver::WaitUntilIdle()
{
    const auto deadline = std::chrono::steady_clock::now() + kRunTimeout;
    for (;;) {
        if (m_app.BoxShown())
            return false;
        if (IsVisible(IDC_CONVERT) && !IsVisible(IDC_CANCEL)) {
            // The end of a run may still be showing its box: once this is answered, the
            // box is there or the end is handled.
            Send(Main(), WM_NULL, 0, 0);
            return !m_app.BoxShown();
        }
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("the run did not end");
        std::this_thread::sleep_for(kPoll);
    }
}

// The picture control's own text serves as its status: it equals kPictureShown once a picture is
// there, and otherwise goes into the error as the reason.
void StudioDriver::WaitForPicture()
{
    const auto deadline = std::chrono::steady_clock::now() + kRunTimeout;
    while (Text(IDC_PICTURE) != kPictureShown) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error(
                "no picture was drawn; the area says \"" + Text(IDC_PICTURE) + "\"");
        std::this_thread::sleep_for(kPoll);
    }
    // Painted before the next message is answered.
    Send(Main(), WM_NULL, 0, 0);
    ::UpdateWindow(Control(IDC_PICTURE));
    // Every call includes this fixed pause, even when the picture was ready at once. The scale
    // test takes 0.1 s off its redraw times for it, so the two must change together.
    std::this_thread::sleep_for(100ms);
}

// Counts the visible top-level windows of the program's process, so a box or second window adds to
// the main window's one.
std::size_t StudioDriver::TopLevelWindows() const
{
    WindowCount search { 0, 0 };
    ::GetWindowThreadProcessId(Main(), &search.processId);
    ::EnumWindows(CountVisible, reinterpret_cast<LPARAM>(&search));
    return search.count;
}

// Works like Items, but with the list box's messages; LB_GETTEXT likewise trusts the buffer to be
// large enough.
std::vector<std::string> StudioDriver::FaceList() const
{
    const HWND list = Control(IDC_FACES);
    const auto count = Send(list, LB_GETCOUNT, 0, 0);
    std::vector<std::string> lines;
    for (WPARAM i = 0; i < static_cast<WPARAM>(count); ++i) {
        const auto length = static_cast<std::size_t>(Send(list, LB_GETTEXTLEN, i, 0));
        std::wstring line(length + 1, L'\0');
        Send(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line.data()));
        line.resize(length);
        lines.push_back(Utf8(line));
    }
    return lines;
}

// Builds the block that a drop from Explorer would bring, copies it into the program and posts its
// address there. For C:\a and C:\b the names take 4 + 1 + 4 + 1 + 1 = 11 wide characters, 22 bytes
// after the 20 of DROPFILES. The call returns before the drop is handled, so its effect has to be
// waited for, for instance with WaitForText.
void StudioDriver::DropFiles(const std::vector<std::string>& paths, POINT clientPoint)
{
    // DROPFILES, then each path and its zero, then one more zero; paths as wide text.
    std::wstring names;
    for (const std::string& path : paths) {
        names += Wide(path);
        names += L'\0';
    }
    names += L'\0';
    const std::size_t bytes = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
    const HGLOBAL block = ::GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, bytes);
    if (block == nullptr)
        throw std::runtime_error("no memory for the drop");
    auto* drop = static_cast<DROPFILES*>(::GlobalLock(block));
    // The offset of the names from the start of the block, not a pointer, so it stays right at
    // another address in the program.
    drop->pFiles = sizeof(DROPFILES);
    drop->pt = clientPoint;
    drop->fNC = FALSE;
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(),
        names.size() * sizeof(wchar_t));

    void* remote = ::VirtualAllocEx(
        m_app.Process(), nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    const bool copied
        = remote != nullptr && ::WriteProcessMemory(m_app.Process(), remote, drop, bytes, nullptr);
    ::GlobalUnlock(block);
    ::GlobalFree(block);
    if (!copied || !::PostMessageW(Main(), WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0))
        throw std::runtime_error("the drop could not be handed over");
    // The program's DragFinish cannot free this block; it stays for the program's life.
}

// Gives back the last text read even when it never matched, so that the test's comparison shows
// what was there instead.
std::string StudioDriver::WaitForText(int id, const std::string& expected) const
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    std::string text = Text(id);
    while (text != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kPoll);
        text = Text(id);
    }
    return text;
}

// Maps both corners from the screen to the main window's client area, so controls can be compared
// with each other and with positions in a Screenshot of that window.
RECT StudioDriver::ClientRectOf(int id) const
{
    RECT rect;
    ::GetWindowRect(Control(id), &rect);
    ::MapWindowPoints(nullptr, Main(), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The legend is a child of the picture control, so Control, which searches the main window, would
// not find it.
HWND StudioDriver::Legend() const
{
    const HWND legend = ::GetDlgItem(Control(IDC_PICTURE), IDC_LEGEND);
    if (legend == nullptr)
        throw std::runtime_error("the picture area has no legend");
    return legend;
}

// The part of the picture control above the legend, in the control's own coordinates. Left and top
// are 0, so right and bottom are also its width and height: a control of 800 by 600 with its
// legend at 560 gives 800 by 560.
RECT StudioDriver::PictureArea() const
{
    RECT area;
    ::GetClientRect(Control(IDC_PICTURE), &area);
    RECT legend;
    ::GetWindowRect(Legend(), &legend);
    ::MapWindowPoints(nullptr, Control(IDC_PICTURE), reinterpret_cast<POINT*>(&legend), 2);
    area.bottom = legend.top;
    return area;
}

namespace {

// Packs x into the low and y into the high 16 bits. Negative values keep their bits, -5 becoming
// 0xFFFB, for a receiver that reads them as signed.
LPARAM ClientPoint(POINT at)
{
    return MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y));
}

// Moves the real pointer to match the posted messages, for anything that asks Windows where it is.
// The point is a copy, so the caller's stays in client coordinates.
void PutCursor(HWND window, POINT at)
{
    ::ClientToScreen(window, &at);
    ::SetCursorPos(at.x, at.y);
}

} // namespace

// Presses, moves in equal steps and lets go at the end point. From (100, 50) to (140, 60) in 4
// steps the moves go to (110, 52), (120, 55), (130, 57) and (140, 60): multiplying before dividing
// makes the last one exact. With 0 steps there are no moves, only the press and the release.
void StudioDriver::DragOnPicture(POINT from, POINT to, int steps, bool rightButton)
{
    const HWND picture = Control(IDC_PICTURE);
    const WPARAM held = rightButton ? MK_RBUTTON : MK_LBUTTON;
    PutCursor(picture, from);
    ::PostMessageW(picture, rightButton ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, held, ClientPoint(from));
    for (int i = 1; i <= steps; ++i) {
        const POINT at
            = { from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps };
        PutCursor(picture, at);
        ::PostMessageW(picture, WM_MOUSEMOVE, held, ClientPoint(at));
        // Waits for the window's thread to answer before the pause, so a window busy with drawing
        // slows the drag down instead of having moves pile up.
        Send(picture, WM_NULL, 0, 0);
        std::this_thread::sleep_for(20ms);
    }
    ::PostMessageW(picture, rightButton ? WM_RBUTTONUP : WM_LBUTTONUP, 0, ClientPoint(to));
    Send(picture, WM_NULL, 0, 0);
}

void StudioDriver::WheelOnPicture(POINT at, int notches)
{
    const HWND picture = Control(IDC_PICTURE);
    PutCursor(picture, at);
    // Wheel messages carry screen coordinates, unlike the button and move messages, which carry
    // client ones.
    POINT screen = at;
    ::ClientToScreen(picture, &screen);
    ::PostMessageW(picture, WM_MOUSEWHEEL,
        MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(notches * WHEEL_DELTA))),
        MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
    Send(picture, WM_NULL, 0, 0);
}

// Windows replaces the second press of a double click by WM_LBUTTONDBLCLK, so the full sequence is
// press, release, double click, release.
void StudioDriver::DoubleClickOnPicture(POINT at)
{
    const HWND picture = Control(IDC_PICTURE);
    PutCursor(picture, at);
    ::PostMessageW(picture, WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(at));
    ::PostMessageW(picture, WM_LBUTTONUP, 0, ClientPoint(at));
    ::PostMessageW(picture, WM_LBUTTONDBLCLK, MK_LBUTTON, ClientPoint(at));
    ::PostMessageW(picture, WM_LBUTTONUP, 0, ClientPoint(at));
    Send(picture, WM_NULL, 0, 0);
}

// Replaces the selection: index -1 clears every line first, and an empty list leaves it cleared. A
// list box does not notify its parent of a selection made by message, so LBN_SELCHANGE is sent by
// hand, once, after the last line.
void StudioDriver::SelectFaceLines(const std::vector<int>& lines)
{
    const HWND list = Control(IDC_FACES);
    Send(list, LB_SETSEL, FALSE, -1);
    for (const int line : lines)
        Send(list, LB_SETSEL, TRUE, line);
    Send(Main(), WM_COMMAND, MAKEWPARAM(IDC_FACES, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

// Copies the client area from the screen, not from the window, so the window must be in view and
// anything lying over it is in the shot. A window without a client area gives a shot with no
// pixels.
StudioDriver::Shot StudioDriver::Screenshot(HWND hwnd) const
{
    RECT client;
    ::GetClientRect(hwnd, &client);
    POINT origin { 0, 0 };
    ::ClientToScreen(hwnd, &origin);
    Shot shot;
    shot.width = client.right;
    shot.height = client.bottom;
    if (shot.width <= 0 || shot.height <= 0)
        return shot;
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = shot.width;
    // A negative height stores the rows from the top down, so the pixel at x, y is at y * width +
    // x. At 32 bits each, rows need no padding.
    info.bmiHeader.biHeight = -shot.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HDC memory = ::CreateCompatibleDC(nullptr);
    const HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = ::SelectObject(memory, bitmap);
    const HDC screen = ::GetDC(nullptr);
    ::BitBlt(memory, 0, 0, shot.width, shot.height, screen, origin.x, origin.y, SRCCOPY);
    ::ReleaseDC(nullptr, screen);
    ::GdiFlush();
    const auto* pixels = static_cast<const uint32_t*>(bits);
    // Copied while the bitmap still exists, since deleting it frees the memory that the pixels are
    // in.
    shot.pixels.assign(pixels,
        pixels + static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height));
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    // The top byte of such a pixel is undefined; cleared, each pixel is plain 0xRRGGBB and can be
    // compared.
    for (uint32_t& pixel : shot.pixels)
        pixel &= 0xFFFFFF;
    return shot;
}

// Counts clearly red pixels: 0xDC1E1E (220, 30, 30) counts, 0xC86400 (200, 100, 0) does not
// because of its green. The rectangle left out is in the shot's coordinates, with its right and
// bottom edges outside it; null counts the whole shot.
int64_t CountReservedRed(const StudioDriver::Shot& shot, const RECT* leaveOut)
{
    int64_t count = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            if (leaveOut != nullptr && x >= leaveOut->left && x < leaveOut->right
                && y >= leaveOut->top && y < leaveOut->bottom)
                continue;
            const uint32_t pixel = shot.pixels[static_cast<std::size_t>(y * shot.width + x)];
            const uint32_t r = pixel >> 16 & 0xFF;
            const uint32_t g = pixel >> 8 & 0xFF;
            const uint32_t b = pixel & 0xFF;
            if (r >= 200 && g <= 80 && b <= 80)
                ++count;
        }
    return count;
}
