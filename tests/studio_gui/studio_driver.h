// Drives a running VeltranoStudio.exe from another process through its window only: its
// child controls by id, buttons by BM_CLICK, text fields by WM_SETTEXT, files dropped by
// WM_DROPFILES, the picture read off the screen. Boxes and file requests go through the
// dialog's driver. Every wait is bounded.
#pragma once

#include "gui/app_driver.h"

#include <cstdint>
#include <string>
#include <vector>

class StudioDriver {
public:
    // Starts the program with these command-line paths and waits for its window.
    explicit StudioDriver(const std::vector<std::string>& paths = {});

    AppDriver& App() { return m_app; }
    HWND Main() const { return m_app.MainDialog(); }
    HWND Control(int id) const;

    // The control's text as UTF-8, asked of the control itself.
    std::string Text(int id) const;
    // The text once it reads `expected`, or what it reads after a while.
    std::string WaitForText(int id, const std::string& expected) const;
    // A drop-down's text is replaced in its field, as typing replaces it.
    void SetText(int id, const std::string& text);
    // A drop-down's field, or null for any other control.
    HWND FieldOf(int id) const;
    // What holds the focus when control `id` has it: a drop-down's field, else the control.
    HWND FocusOf(int id) const;
    // A drop-down's items, top first.
    std::vector<std::string> Items(int id) const;
    bool IsVisible(int id) const;
    bool IsEnabled(int id) const;
    bool IsChecked(int id) const;
    // Presses a visible, enabled button with BM_CLICK and returns once the program has
    // handled it (a run it starts has started).
    void Click(int id);
    // The same for a button that opens a box or a file request: posted, without waiting.
    void ClickOpening(int id);
    // Posts a key press and release to the control with the focus, as the keyboard would.
    void PressKey(UINT virtualKey);

    // Ctrl with a capital letter pressed on the control with the focus, handled before
    // this returns.
    void PressCtrl(char letter);
    // The clipboard's text as UTF-8, "" when it holds none; and the clipboard emptied.
    std::string ClipboardText() const;
    static void EmptyClipboard();

    // Alt with a letter, as the keyboard's translation delivers it: WM_SYSCHAR posted to
    // the control with the focus, without waiting.
    void PressAlt(char letter);
    // The control with the keyboard focus in the program, or null.
    HWND Focus() const;
    // The focus once it is on `expected`, or where it is after a few seconds.
    HWND WaitForFocus(HWND expected) const;

    // Waits until a run is going (Cancel shown in place of Convert).
    void WaitUntilRunning();
    // Waits until no run is going (Convert shown) or a message box shows; true for the
    // first.
    bool WaitUntilIdle();
    // Waits until the picture area shows a picture drawn for its present size.
    void WaitForPicture();
    // How many visible top-level windows the program has, tips left out.
    std::size_t TopLevelWindows() const;
    // Lines of the list of faces without UVs.
    std::vector<std::string> FaceList() const;

    // Drops files on the window at a client point, as the shell does: a DROPFILES block
    // made in memory from GlobalAlloc and posted with WM_DROPFILES. A memory handle means
    // nothing in another process, so the block is copied into the program's memory and
    // its address posted, which the system's drop functions take as a fixed block.
    void DropFiles(const std::vector<std::string>& paths, POINT clientPoint);
    // A control's rectangle in the window's client coordinates.
    RECT ClientRectOf(int id) const;

    // The tip the window's tips give control `id`: for the control itself, or (`byArea`) for
    // its rectangle in the window, which answers while the control is disabled. Read
    // through the program's memory, as the tips window keeps its texts there; "" for none.
    std::string TipOf(int id, bool byArea = false) const;
    // The tip shown now, once one shows (within a few seconds); "" when none does.
    std::string ShownTip() const;
    // The ids of the window's own controls (its direct children).
    std::vector<int> ControlIds() const;
    // The legend under the picture (a child of the picture area).
    HWND Legend() const;
    // The part of the picture area above the legend, in the area's client coordinates.
    RECT PictureArea() const;
    // The mouse over the picture area, at points of its client area: a drag with the left
    // (or right) button from `from` to `to` in `steps` moves, the button let go at the end;
    // a turn of the wheel by `notches`; a double-click. Posted as the system delivers them,
    // the cursor put where each one happens; returns once the window has handled them.
    void DragOnPicture(POINT from, POINT to, int steps, bool rightButton = false);
    void WheelOnPicture(POINT at, int notches);
    void DoubleClickOnPicture(POINT at);
    // Selects these lines of the list of faces (and no other), as a click and Ctrl-clicks
    // would, the window told as the list tells it.
    void SelectFaceLines(const std::vector<int>& lines);

    // Screen pixels (0x00RRGGBB) of a window's client area, top row first.
    struct Shot {
        int width = 0;
        int height = 0;
        std::vector<uint32_t> pixels;
    };
    Shot Screenshot(HWND hwnd) const;

private:
    HWND Clickable(int id) const;
    HWND TipsWindow() const;
    // `message` (TTM_GETTEXTW for the tool `toolId`, or TTM_GETCURRENTTOOLW) asked of the
    // tips, the text it fills in returned.
    std::string AskTips(UINT_PTR toolId, UINT message) const;

    AppDriver m_app;
};

// A visible top-level window of any process whose title holds `part`, waited for a while;
// null when none showed.
HWND WaitForWindowTitled(const std::string& part);

// Where the window keeps what it remembers; empty when the system does not say. A test
// that deletes it starts a window that remembers nothing of earlier tests.
std::string SettingsFile();

// Pixels of the colour only faces without UVs are drawn in.
int64_t CountReservedRed(const StudioDriver::Shot& shot, const RECT* leaveOut = nullptr);
