/*
 * Drives the main window: the path fields and options become a ConversionJob, which a shared
 * CStudioRun carries out on the worker while a timer polls its progress. The end of a run or a
 * save comes back as a posted message, so its outcome is shown on the window's thread. m_run holds
 * the run in progress and m_result the last one written; converting clears the second before it
 * sets the first. A later edit marks the result stale but keeps it, so it can still be saved.
 * UpdateControls derives what is enabled from these two pointers and the fields.
 */
#include "studio/studio_wnd.h"

#include "conversion/failure_text.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "framework/file_identity.h"
#include "framework/gui/failure_report.h"
#include "framework/gui/file_dialog.h"
#include "framework/run_files.h"
#include "framework/save_file.h"
#include "framework/win32_text.h"
#include "number/distance_text.h"
#include "studio/clipboard.h"
#include "studio/convert_reason.h"
#include "studio/face_list_copy.h"
#include "studio/failure_words.h"
#include "studio/help_menu.h"
#include "studio/help_text.h"
#include "studio/outcome_text.h"
#include "studio/output_name.h"
#include "studio/path_box.h"
#include "studio/path_field.h"
#include "studio/progress_weights.h"
#include "studio/recent_files.h"
#include "studio/res/resource.h"
#include "studio/studio_layout.h"
#include "studio/studio_text.h"

#include <shellapi.h>
#include <windowsx.h>

#include <exception>
#include <iterator>
#include <utility>

namespace {

constexpr char kClassName[] = "VeltranoStudioWindow";

// The handlers of these messages ignore the parameters and fetch what ended from the window's
// state (m_run, the renderer, m_saveProblems), so a message that arrives late or finds its work
// already taken does nothing.
constexpr UINT WM_RUN_ENDED = WM_APP + 1;
constexpr UINT WM_PICTURE_READY = WM_APP + 2;
constexpr UINT WM_SAVE_ENDED = WM_APP + 3;
// The window menu's own item: below 0xF000, its low four bits clear, as the system asks.
constexpr UINT IDM_ABOUT = 0x0010;

constexpr UINT_PTR kProgressTimer = 1;
constexpr UINT kProgressPeriodMs = 50;
// A new size is drawn once the user has stopped resizing for this long.
constexpr UINT_PTR kPictureTimer = 2;
constexpr UINT kPictureDelayMs = 150;
// The progress bar counts in thousandths of the whole run.
constexpr int kProgressScale = 1000;

constexpr DWORD kLabelStyle = WS_VISIBLE | SS_LEFT;
// SS_NOPREFIX matters for lines that show a path: without it an "&" in a file name would vanish
// and underline the next letter. Text too long for the line ends in an ellipsis.
constexpr DWORD kLineStyle = WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS;
constexpr DWORD kButtonStyle = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kFieldStyle = WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kPathStyle = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL;
// A path field's height with its drop-down open, in rows of the layout: the field and
// room for every remembered file.
constexpr int kDroppedRows = 1 + static_cast<int>(kRecentFiles) + 1;

// A path field's path: what it holds, without the blanks and quotes a pasted path brings.
std::string FieldText(const CWnd& field)
{
    return PathFromField(field.GetWindowText());
}

// Changing the state of a control costs the system a few milliseconds; only real changes
// are made.
void SetEnabled(CWnd& control, bool enabled)
{
    // IsWindowEnabled returns a BOOL, in which any nonzero value means true; it is reduced to a
    // bool before the comparison.
    if ((control.IsWindowEnabled() != FALSE) != enabled)
        control.EnableWindow(enabled);
}

// The digit grouping of the user's locale, none when the system does not tell it.
DigitGrouping UserDigitGrouping()
{
    DigitGrouping grouping;
    wchar_t text[16] = L"";
    // Without a separator there is nothing to group with, so the result is empty. If just the
    // sizes are missing, the separator is still returned and sizes stays as DigitGrouping starts
    // it. The system writes the sizes as text such as "3;0".
    if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STHOUSAND, text, 16) <= 0)
        return {};
    grouping.separator = AfxFromWide(text);
    if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SGROUPING, text, 16) > 0)
        grouping.sizes = AfxFromWide(text);
    return grouping;
}

// By the control's own style: the window counts as hidden while a redraw batch lasts.
void SetShown(CWnd& control, bool shown)
{
    if (((::GetWindowLongW(control.m_hWnd, GWL_STYLE) & WS_VISIBLE) != 0) != shown)
        control.ShowWindow(shown ? SW_SHOWNA : SW_HIDE);
}

// The decimal separator of the user's locale, "." when the system does not tell it.
std::string UserDecimalSeparator()
{
    wchar_t text[8] = L"";
    if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, text, 8) <= 0)
        return ".";
    return AfxFromWide(text);
}

// Tells whether a remembered control can still take the focus: it may have been hidden since, as
// Convert is while a run goes, or disabled, as the path fields are then.
bool IsFocusable(HWND hWnd)
{
    return hWnd != nullptr && ::IsWindow(hWnd) && ::IsWindowVisible(hWnd)
        && ::IsWindowEnabled(hWnd);
}

} // namespace

CStudioWnd::CStudioWnd() = default;

CStudioWnd::~CStudioWnd() = default;

void CStudioWnd::Open(const StudioPaths& paths, HICON hIcon)
{
    m_settings = LoadStudioSettings();
    // OnCreate runs inside this call, so the controls exist by the time ApplySettings fills them.
    // The window is shown last, with its fields and buttons already in their final state.
    Create(
        kClassName, kStudioTitle, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, hIcon, WS_EX_ACCEPTFILES);
    ApplySettings(paths);
    UpdateControls();
    ShowAtPlacement();
}

std::span<const WindowMessageEntry> CStudioWnd::GetMessageMap() const
{
    // Static because the returned span refers to this table and has to stay valid after the call.
    // The options that need no handling of their own share OnFieldChanged, which marks the result
    // stale and updates the controls.
    static const WindowMessageEntry kMap[] = {
        MapMessage(WM_CREATE, &CStudioWnd::OnCreate),
        MapMessage(WM_SIZE, &CStudioWnd::OnSize),
        MapMessage(WM_GETMINMAXINFO, &CStudioWnd::OnGetMinMaxInfo),
        MapMessage(WM_DPICHANGED, &CStudioWnd::OnDpiChanged),
        MapMessage(WM_ACTIVATE, &CStudioWnd::OnActivate),
        MapMessage(WM_DROPFILES, &CStudioWnd::OnDropFiles),
        MapMessage(WM_TIMER, &CStudioWnd::OnTimer),
        MapMessage(WM_CLOSE, &CStudioWnd::OnClose),
        MapMessage(WM_DESTROY, &CStudioWnd::OnDestroy),
        MapMessage(WM_RUN_ENDED, &CStudioWnd::OnRunEnded),
        MapMessage(WM_PICTURE_READY, &CStudioWnd::OnPictureReady),
        MapMessage(WM_SAVE_ENDED, &CStudioWnd::OnSaveEnded),
        MapMessage(WM_SYSCOMMAND, &CStudioWnd::OnSysCommand),
        MapMessage(WM_HELP, &CStudioWnd::OnHelp),
        MapCommand(0, IDM_HELP_PAGE, &CStudioWnd::OnHelpPage),
        MapCommand(0, IDM_HELP_ABOUT, &CStudioWnd::OnHelpAbout),
        MapButtonClicked(IDC_SCULPT_BROWSE, &CStudioWnd::OnBnClickedBrowseSculpt),
        MapButtonClicked(IDC_UV_BROWSE, &CStudioWnd::OnBnClickedBrowseUv),
        MapButtonClicked(IDC_OUTPUT_BROWSE, &CStudioWnd::OnBnClickedBrowseOutput),
        MapButtonClicked(IDC_KEEP_EVERYTHING, &CStudioWnd::OnBnClickedKeepEverything),
        MapButtonClicked(IDC_CONVERT, &CStudioWnd::OnBnClickedConvert),
        MapButtonClicked(IDC_CANCEL, &CStudioWnd::OnBnClickedCancel),
        MapButtonClicked(IDC_SAVE_REPORT, &CStudioWnd::OnBnClickedSaveReport),
        MapButtonClicked(IDC_SAVE_PICTURE, &CStudioWnd::OnBnClickedSavePicture),
        MapButtonClicked(IDC_SHOW_IN_FOLDER, &CStudioWnd::OnBnClickedShowInFolder),
        MapCommand(CBN_EDITCHANGE, IDC_SCULPT_PATH, &CStudioWnd::OnEnChangeSculpt),
        MapCommand(CBN_EDITCHANGE, IDC_UV_PATH, &CStudioWnd::OnEnChangePath),
        MapCommand(CBN_EDITCHANGE, IDC_OUTPUT_PATH, &CStudioWnd::OnEnChangeOutput),
        MapCommand(CBN_SELCHANGE, IDC_SCULPT_PATH, &CStudioWnd::OnCbnSelChangeSculpt),
        MapCommand(CBN_SELCHANGE, IDC_UV_PATH, &CStudioWnd::OnCbnSelChangeUv),
        MapCommand(CBN_SELCHANGE, IDC_OUTPUT_PATH, &CStudioWnd::OnCbnSelChangeOutput),
        MapCommand(CBN_KILLFOCUS, IDC_SCULPT_PATH, &CStudioWnd::OnCbnKillFocusPath),
        MapCommand(CBN_KILLFOCUS, IDC_UV_PATH, &CStudioWnd::OnCbnKillFocusPath),
        MapCommand(CBN_KILLFOCUS, IDC_OUTPUT_PATH, &CStudioWnd::OnCbnKillFocusPath),
        MapCommand(EN_CHANGE, IDC_TOLERANCE, &CStudioWnd::OnFieldChanged),
        MapButtonClicked(IDC_FOLLOW_MESH, &CStudioWnd::OnFieldChanged),
        MapButtonClicked(IDC_MARK_UNMATCHED, &CStudioWnd::OnFieldChanged),
        MapButtonClicked(IDC_COPY_FACES, &CStudioWnd::OnBnClickedCopyFaces),
        MapMessage(WM_VKEYTOITEM, &CStudioWnd::OnVKeyToItem),
        MapCommand(LBN_SELCHANGE, IDC_FACES, &CStudioWnd::OnLbnSelchangeFaces),
        MapMessage(WM_MOUSEWHEEL, &CStudioWnd::OnMouseWheel),
    };
    return kMap;
}

LRESULT CStudioWnd::OnCreate(WPARAM, LPARAM)
{
    // The order matters: the font and the tips are sized by m_dpi, the renderer exists before the
    // picture's callback can ask it for a drawing, and ApplyFont reaches only the children that
    // CreateControls has made.
    m_dpi = AfxGetWindowDpi(m_hWnd);
    m_renderer = std::make_unique<CPictureRenderer>(m_worker, m_hWnd, WM_PICTURE_READY);
    CreateControls();
    m_picture.SetOnViewChanged([this] { RequestPicture(); });
    ApplyFont();
    AttachHelpMenu(*this);
    m_tips.Create(m_hWnd, m_dpi);
    // With FALSE the system returns this window's own copy of the menu, which may be extended. Its
    // items arrive as WM_SYSCOMMAND, not as WM_COMMAND, hence OnSysCommand.
    if (HMENU menu = ::GetSystemMenu(m_hWnd, FALSE)) {
        ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        ::AppendMenuA(menu, MF_STRING, IDM_ABOUT, kAboutItem);
    }
    return 0;
}

LRESULT CStudioWnd::OnSysCommand(WPARAM wParam, LPARAM)
{
    // The system uses the low four bits of the command for itself, so they are masked off: 0x0013
    // still counts as 0x0010. Everything else, such as moving or closing the window, goes on to
    // the default handling.
    if ((wParam & 0xFFF0) != IDM_ABOUT) {
        Default();
        return 0;
    }
    ShowAbout(*this);
    return 0;
}

LRESULT CStudioWnd::OnHelp(WPARAM, LPARAM)
{
    OpenHelpPage(*this);
    return TRUE;
}

void CStudioWnd::OnHelpPage()
{
    OpenHelpPage(*this);
}

void CStudioWnd::OnHelpAbout()
{
    ShowAbout(*this);
}

void CStudioWnd::CreateControls()
{
    // Created top to bottom: the order of creation is the order Tab walks.
    m_sculptLabel.CreateChild(
        CStatic::kClassName, kSculptLabel, kLabelStyle, *this, IDC_SCULPT_LABEL);
    m_sculptPath.CreateChild(CComboBox::kClassName, "", kPathStyle, *this, IDC_SCULPT_PATH);
    m_sculptBrowse.CreateChild("Button", kBrowseSculpt, kButtonStyle, *this, IDC_SCULPT_BROWSE);
    m_uvLabel.CreateChild(CStatic::kClassName, kUvLabel, kLabelStyle, *this, IDC_UV_LABEL);
    m_uvPath.CreateChild(CComboBox::kClassName, "", kPathStyle, *this, IDC_UV_PATH);
    m_uvBrowse.CreateChild("Button", kBrowseUv, kButtonStyle, *this, IDC_UV_BROWSE);
    m_outputLabel.CreateChild(
        CStatic::kClassName, kOutputLabel, kLabelStyle, *this, IDC_OUTPUT_LABEL);
    m_outputPath.CreateChild(CComboBox::kClassName, "", kPathStyle, *this, IDC_OUTPUT_PATH);
    m_outputBrowse.CreateChild("Button", kBrowseOutput, kButtonStyle, *this, IDC_OUTPUT_BROWSE);
    // A limit of 0 asks for the largest one the system allows, so that long paths can be typed and
    // pasted whole.
    for (CComboBox* field : { &m_sculptPath, &m_uvPath, &m_outputPath })
        field->LimitText(0);

    m_keepEverything.CreateChild("Button", kKeepEverything,
        WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, *this, IDC_KEEP_EVERYTHING);
    // The checks and the tolerance set in this method are starting values; ApplySettings
    // overwrites them with the kept options before the window is shown.
    m_keepEverything.SetCheck(BST_CHECKED);
    m_toleranceLabel.CreateChild(
        CStatic::kClassName, kToleranceLabel, kLabelStyle, *this, IDC_TOLERANCE_LABEL);
    m_tolerance.CreateChild(CEdit::kClassName, ToleranceText(kPreserveTolerance).c_str(),
        kFieldStyle, *this, IDC_TOLERANCE, WS_EX_CLIENTEDGE);
    m_followMesh.CreateChild(
        "Button", kFollowMesh, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, *this, IDC_FOLLOW_MESH);
    m_followMesh.SetCheck(BST_CHECKED);
    m_markUnmatched.CreateChild("Button", kMarkUnmatched, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
        *this, IDC_MARK_UNMATCHED);

    m_convert.CreateChild("Button", kConvert, kButtonStyle | BS_DEFPUSHBUTTON, *this, IDC_CONVERT);
    // Cancel and the progress bar are created without WS_VISIBLE, since Convert and its reason
    // occupy the same places. SetRunning swaps the buttons and shows the bar.
    m_cancel.CreateChild("Button", kCancel, WS_TABSTOP | BS_PUSHBUTTON, *this, IDC_CANCEL);
    m_progress.CreateChild(CProgressCtrl::kClassName, "", 0, *this, IDC_PROGRESS);
    m_progress.SetRange32(0, kProgressScale);
    m_stage.CreateChild(CStatic::kClassName, "", kLineStyle, *this, IDC_STAGE);
    m_convertReason.CreateChild(CStatic::kClassName, "", kLineStyle, *this, IDC_CONVERT_REASON);
    m_summary.CreateChild(CStatic::kClassName, "", kLineStyle, *this, IDC_SUMMARY);

    m_picture.Create(*this, IDC_PICTURE);
    // The hint belongs to the picture and not to the window, so neither ApplyFont's walk over the
    // window's children nor the boxes of StudioLayout reach it. Layout places it and hands it the
    // font separately.
    m_hint.Create(m_picture, IDC_PICTURE_HINT, kPictureHint);
    m_facesLabel.CreateChild(CStatic::kClassName, kFacesLabel, kLabelStyle, *this, IDC_FACES_LABEL);
    // LBS_NOTIFY brings the selection changes to OnLbnSelchangeFaces, and LBS_WANTKEYBOARDINPUT
    // the keys to OnVKeyToItem, where Ctrl+C is handled. LBS_NOINTEGRALHEIGHT keeps the height the
    // layout gives instead of rounding it to whole lines.
    m_faces.CreateChild(CListBox::kClassName, "",
        WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY | LBS_EXTENDEDSEL
            | LBS_WANTKEYBOARDINPUT,
        *this, IDC_FACES, WS_EX_CLIENTEDGE);

    m_saveReport.CreateChild("Button", kSaveReport, kButtonStyle, *this, IDC_SAVE_REPORT);
    m_savePicture.CreateChild("Button", kSavePicture, kButtonStyle, *this, IDC_SAVE_PICTURE);
    m_showInFolder.CreateChild("Button", kShowInFolder, kButtonStyle, *this, IDC_SHOW_IN_FOLDER);
    m_copyFaces.CreateChild("Button", kCopyFaces, kButtonStyle, *this, IDC_COPY_FACES);
}

void CStudioWnd::ApplyFont()
{
    // Has to run again whenever m_dpi changes, and before Layout, which passes this font on to the
    // hint. The loop visits direct children of the window and not what lies inside them.
    m_font.CreateMessageFont(m_dpi);
    const HFONT font = m_font.GetSafeHandle();
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT))
        ::SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void CStudioWnd::Layout()
{
    RECT client;
    GetClientRect(&client);
    // An empty client area, as a minimised window has, leaves the controls where they are.
    if (client.right <= 0 || client.bottom <= 0)
        return;
    const auto boxes = StudioLayout(client.right, client.bottom, m_dpi);
    // Moves the controls in one batch, so the window is not seen half arranged. When there is no
    // batch handle, each control is moved on its own with the same flags.
    HDWP positions = ::BeginDeferWindowPos(static_cast<int>(boxes.size()));
    for (const LayoutBox& box : boxes) {
        const HWND child = ::GetDlgItem(m_hWnd, box.id);
        // A box whose control does not exist is skipped.
        if (child == nullptr)
            continue;
        constexpr UINT kFlags = SWP_NOZORDER | SWP_NOACTIVATE;
        // A drop-down's height is the field's with its list open.
        const bool dropDown
            = box.id == IDC_SCULPT_PATH || box.id == IDC_UV_PATH || box.id == IDC_OUTPUT_PATH;
        // For a combo box the system takes the height given here as that of the field and its open
        // list together. A row of 23 therefore becomes 23 times kDroppedRows, while the closed
        // field keeps its own height.
        const int height = dropDown ? box.height * kDroppedRows : box.height;
        if (positions != nullptr)
            positions = ::DeferWindowPos(
                positions, child, nullptr, box.x, box.y, box.width, height, kFlags);
        else
            ::SetWindowPos(child, nullptr, box.x, box.y, box.width, height, kFlags);
    }
    if (positions != nullptr)
        ::EndDeferWindowPos(positions);
    // Comes after the batch has been carried out, because the picture's area is read from its new
    // size.
    m_hint.Place(m_picture.PictureArea(), m_font.GetSafeHandle());
    m_tips.Place(m_dpi);
    // A field of a new width scrolls afresh.
    for (const CComboBox* field : { &m_sculptPath, &m_uvPath, &m_outputPath })
        ShowPathBoxEnd(*field);
}

void CStudioWnd::ShowAtPlacement()
{
    const int showCommand = SW_SHOWDEFAULT;
    // A kept placement brings the window back where it stood. Without one it gets the default
    // client size, and SWP_NOMOVE leaves the position the system chose at creation.
    if (m_settings.hasPlacement) {
        WINDOWPLACEMENT placement {};
        placement.length = sizeof placement;
        placement.rcNormalPosition = m_settings.normal;
        // A window that was closed while minimised was kept as not maximised, so it comes back at
        // its restored size instead of as an icon.
        placement.showCmd = m_settings.maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
        ::SetWindowPlacement(m_hWnd, &placement);
        // The density of the monitor it now stands on.
        m_dpi = AfxGetWindowDpi(m_hWnd);
        // The controls were made at the density of the monitor the window was created on, and the
        // kept rectangle may lie on another. Font and layout are therefore redone with the new
        // m_dpi.
        ApplyFont();
        Layout();
        return;
    }
    // AdjustWindowRectEx adds the borders, the caption and the menu bar around this client size.
    // Left and top become negative in doing so, hence the differences taken for width and height.
    RECT frame { 0, 0, StudioDefaultClientWidth(m_dpi), StudioDefaultClientHeight(m_dpi) };
    ::AdjustWindowRectEx(
        &frame, WS_OVERLAPPEDWINDOW, ::GetMenu(m_hWnd) != nullptr, WS_EX_ACCEPTFILES);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(showCommand);
    ::UpdateWindow(m_hWnd);
}

LRESULT CStudioWnd::OnSize(WPARAM wParam, LPARAM)
{
    // Minimising reports an empty client area; the layout and the picture are kept for when the
    // window returns.
    if (wParam == SIZE_MINIMIZED)
        return 0;
    Layout();
    // Setting a timer that is already running starts its wait anew, so a drag of the border leads
    // to one request, 150 ms after the last change of size. A stale result is not drawn again, and
    // its message stays in place.
    if (m_result && !m_bResultStale) {
        m_picture.SetStatus(kPictureDrawing);
        ::SetTimer(m_hWnd, kPictureTimer, kPictureDelayMs, nullptr);
    }
    return 0;
}

LRESULT CStudioWnd::OnGetMinMaxInfo(WPARAM, LPARAM lParam)
{
    // The system limits the size of the whole window, frame included, so the smallest client area
    // is grown by the frame first.
    RECT frame { 0, 0, StudioMinClientWidth(m_dpi), StudioMinClientHeight(m_dpi) };
    ::AdjustWindowRectEx(
        &frame, WS_OVERLAPPEDWINDOW, ::GetMenu(m_hWnd) != nullptr, WS_EX_ACCEPTFILES);
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    info->ptMinTrackSize.x = frame.right - frame.left;
    info->ptMinTrackSize.y = frame.bottom - frame.top;
    return 0;
}

LRESULT CStudioWnd::OnDpiChanged(WPARAM wParam, LPARAM lParam)
{
    m_dpi = LOWORD(wParam);
    // The font is renewed before the window is resized, because the resize can call Layout through
    // OnSize, which already uses the new font.
    ApplyFont();
    const auto* suggested = reinterpret_cast<const RECT*>(lParam);
    ::SetWindowPos(m_hWnd, nullptr, suggested->left, suggested->top,
        suggested->right - suggested->left, suggested->bottom - suggested->top,
        SWP_NOZORDER | SWP_NOACTIVATE);
    // The suggested rectangle may have the size the window has already, in which case no WM_SIZE
    // follows. The controls still need the new density.
    Layout();
    return 0;
}

LRESULT CStudioWnd::OnActivate(WPARAM wParam, LPARAM)
{
    // A window that is not a dialog forgets its focused control when another window takes
    // the focus; this one brings it back.
    if (LOWORD(wParam) == WA_INACTIVE) {
        // Remembers the focus if it lies inside this window; otherwise the control noted earlier
        // stays remembered.
        const HWND focus = ::GetFocus();
        if (focus != nullptr && ::IsChild(m_hWnd, focus))
            m_hWndFocus = focus;
        return 0;
    }
    // With nothing usable remembered, the focus goes to the first empty path field: started with
    // just a sculpt, the UV field. When all three are filled it goes to whichever of Convert and
    // Cancel is showing.
    if (!IsFocusable(m_hWndFocus)) {
        if (m_sculptPath.GetWindowText().empty())
            m_hWndFocus = m_sculptPath.m_hWnd;
        else if (m_uvPath.GetWindowText().empty())
            m_hWndFocus = m_uvPath.m_hWnd;
        else if (m_outputPath.GetWindowText().empty())
            m_hWndFocus = m_outputPath.m_hWnd;
        else
            m_hWndFocus = m_convert.IsWindowVisible() ? m_convert.m_hWnd : m_cancel.m_hWnd;
    }
    ::SetFocus(m_hWndFocus);
    return 0;
}

LRESULT CStudioWnd::OnDropFiles(WPARAM wParam, LPARAM)
{
    const auto drop = reinterpret_cast<HDROP>(wParam);
    // Gives the drop's memory back to the system on every way out, including the early return
    // during a run.
    struct DropScope {
        HDROP drop;
        ~DropScope() { ::DragFinish(drop); }
    } scope { drop };
    // The path fields are disabled while a run goes, and a drop must not change them either.
    if (m_run)
        return 0;
    POINT at {};
    // False when the files were dropped outside the client area, such as on the caption; row is
    // then -1 and the files are handed out by which inputs are empty.
    const bool inClient = ::DragQueryPoint(drop, &at) != FALSE;
    RECT client;
    GetClientRect(&client);
    CComboBox* const fields[] = { &m_sculptPath, &m_uvPath, &m_outputPath };
    const int row = inClient ? StudioPathRowAt(at.x, at.y, client.right, m_dpi) : -1;
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // The wide names: a dropped file's name is whole whatever the code page holds.
        const UINT length = ::DragQueryFileW(drop, i, nullptr, 0);
        // The reported length leaves out the terminating null, so the buffer is one character
        // longer for the call and is cut back afterwards.
        std::wstring widePath(length + 1, L'\0');
        ::DragQueryFileW(drop, i, widePath.data(), length + 1);
        widePath.resize(length);
        const std::string path = AfxFromWide(widePath);
        // The first file goes where it was dropped; it and the rest otherwise fill the
        // inputs still empty, in order.
        CComboBox* target = nullptr;
        // Two files dropped on the output row put the first there and the second into the first
        // empty input. Three files dropped on the picture with both inputs empty fill sculpt and
        // UV, and the third ends the loop.
        if (i == 0 && row >= 0)
            target = fields[row];
        for (CComboBox* input : { &m_sculptPath, &m_uvPath }) {
            if (target == nullptr && input->GetWindowText().empty())
                target = input;
        }
        if (target == nullptr)
            break;
        // The path is set before ProposeOutput, which reads the sculpt field. A file dropped on
        // the output counts as the user's choice, so later changes of the sculpt no longer replace
        // it.
        SetPath(*target, path);
        if (target == &m_outputPath)
            m_bOutputProposed = false;
        else if (target == &m_sculptPath)
            ProposeOutput();
    }
    UpdateControls();
    return 0;
}

LRESULT CStudioWnd::OnTimer(WPARAM wParam, LPARAM)
{
    if (wParam == kPictureTimer) {
        ::KillTimer(m_hWnd, kPictureTimer);
        // System timers repeat, so this one was stopped first: one pause in resizing gives one
        // request.
        RequestPicture();
        return 0;
    }
    // A tick still in the queue when the run ended finds m_run empty and is ignored.
    if (wParam != kProgressTimer || !m_run)
        return 0;
    const StudioProgress progress = m_run->GetProgress();
    m_progress.SetPos(OverallProgress(progress, m_run->Job(), kProgressScale));
    const int stage = static_cast<int>(progress.stage);
    // The stage text is rewritten when the stage changes, not on each tick. Once Cancel has been
    // disabled the line reads "Cancelling", and a further report must not replace it.
    if (progress.started && stage != m_shownStage && m_cancel.IsWindowEnabled()) {
        m_shownStage = stage;
        m_stage.SetWindowTextUtf8(StageText(progress.stage));
    }
    return 0;
}

LRESULT CStudioWnd::OnClose(WPARAM, LPARAM)
{
    if (m_run) {
        // The run stops first: only then is every file as it was.
        m_bCloseWhenEnded = true;
        // Asks the run to stop and returns with the window still open. When the run has ended,
        // OnRunEnded sees m_bCloseWhenEnded and destroys the window.
        m_run->Cancel();
        m_cancel.EnableWindow(FALSE);
        m_stage.SetWindowTextUtf8("Cancelling\u2026");
        return 0;
    }
    DestroyWindow();
    return 0;
}

LRESULT CStudioWnd::OnDestroy(WPARAM, LPARAM)
{
    WINDOWPLACEMENT placement {};
    placement.length = sizeof placement;
    // The placement holds the restored rectangle even while the window is maximised, so both can
    // be kept. It is read before the window is hidden further down.
    if (::GetWindowPlacement(m_hWnd, &placement)) {
        m_settings.hasPlacement = true;
        m_settings.normal = placement.rcNormalPosition;
        m_settings.maximized = placement.showCmd == SW_SHOWMAXIMIZED;
    }
    const std::pair<const CComboBox*, std::string*> folders[] = {
        { &m_sculptPath, &m_settings.sculptFolder },
        { &m_uvPath, &m_settings.uvFolder },
        { &m_outputPath, &m_settings.outputFolder },
    };
    for (const auto& [field, folder] : folders) {
        const std::string fromField = FolderOf(FieldText(*field));
        // A field that yields no folder leaves the one remembered from an earlier choice.
        if (!fromField.empty())
            *folder = fromField;
    }
    m_settings.keepEverything = m_keepEverything.GetCheck() == BST_CHECKED;
    m_settings.followMesh = m_followMesh.GetCheck() == BST_CHECKED;
    m_settings.markUnmatched = m_markUnmatched.GetCheck() == BST_CHECKED;
    // Only a tolerance that converts is kept; any other is what the default replaces.
    const std::string tolerance = m_tolerance.GetWindowText();
    double value = 0.0;
    // The text is kept as typed, with the decimal separator of the user's locale. ApplySettings
    // parses it again at the next start and falls back to the default when it no longer reads as a
    // distance.
    m_settings.tolerance
        = ParseLocalDistance(tolerance, UserDecimalSeparator(), value) == DistanceParse::kDistance
        ? tolerance
        : std::string();
    // Saving waits for the disk; the window has gone from the screen by then.
    ShowWindow(SW_HIDE);
    SaveStudioSettings(m_settings);
    return 0;
}

void CStudioWnd::SetPath(CComboBox& field, const std::string& path)
{
    // Compared in cleaned form and before the text is replaced: putting the same path back, with
    // or without quotes, does not make the result stale.
    if (FieldText(field) != PathFromField(path))
        MarkResultStale();
    // While this flag is set, OnEnChangeOutput does not take a change for the user's own. The
    // previous value is put back instead of false, so that a call made inside another leaves the
    // outer one's flag standing.
    const bool outer = std::exchange(m_bSettingText, true);
    field.SetWindowText(path);
    m_bSettingText = outer;
    ShowPathBoxEnd(field);
}

void CStudioWnd::FillRecent(CComboBox& field, const std::vector<std::string>& files)
{
    // Emptying the list empties the field too, which then gets its text back: no change.
    const std::string text = field.GetWindowText();
    // The list is rebuilt without marking the result stale, since the field ends up with the text
    // it had.
    field.ResetContent();
    for (const std::string& file : files)
        field.AddString(file);
    const bool outer = std::exchange(m_bSettingText, true);
    field.SetWindowText(text);
    m_bSettingText = outer;
    ShowPathBoxEnd(field);
}

void CStudioWnd::ApplySettings(const StudioPaths& paths)
{
    FillRecent(m_sculptPath, m_settings.sculptFiles);
    FillRecent(m_uvPath, m_settings.uvFiles);
    FillRecent(m_outputPath, m_settings.outputFiles);
    m_keepEverything.SetCheck(m_settings.keepEverything ? BST_CHECKED : BST_UNCHECKED);
    m_followMesh.SetCheck(m_settings.followMesh ? BST_CHECKED : BST_UNCHECKED);
    m_markUnmatched.SetCheck(m_settings.markUnmatched ? BST_CHECKED : BST_UNCHECKED);
    // The tolerance in the user's decimal form, the default where none was kept.
    const std::string separator = UserDecimalSeparator();
    double tolerance = 0.0;
    m_tolerance.SetWindowText(
        ParseLocalDistance(m_settings.tolerance, separator, tolerance) == DistanceParse::kDistance
            ? m_settings.tolerance
            : WithDecimalSeparator(ToleranceText(kPreserveTolerance), separator));

    // Started without files, the window takes up the last run's where it left them.
    const bool noPaths = paths.sculpt.empty() && paths.uv.empty() && paths.output.empty();
    // Remembered files are used when the command line named none at all. Started with just a
    // sculpt, the window leaves the UV field empty and proposes an output, so files of two
    // different jobs are not mixed.
    const auto last = [noPaths](const std::vector<std::string>& files) {
        return noPaths && !files.empty() ? files.front() : std::string();
    };
    const std::string sculpt
        = paths.sculpt.empty() ? last(m_settings.sculptFiles) : AfxFullPath(paths.sculpt);
    const std::string uv = paths.uv.empty() ? last(m_settings.uvFiles) : AfxFullPath(paths.uv);
    const std::string output
        = paths.output.empty() ? last(m_settings.outputFiles) : AfxFullPath(paths.output);
    if (!sculpt.empty())
        SetPath(m_sculptPath, sculpt);
    if (!uv.empty())
        SetPath(m_uvPath, uv);
    // Has to come before the output is looked at, because the test below compares it with what the
    // field holds now. A remembered output equal to the proposal leaves m_bOutputProposed alone,
    // so it goes on following the sculpt.
    ProposeOutput();
    // A remembered output that is only the proposal stays one; a given one is chosen.
    if (!output.empty() && (!paths.output.empty() || output != FieldText(m_outputPath))) {
        SetPath(m_outputPath, output);
        m_bOutputProposed = false;
    }
}

void CStudioWnd::MarkResultStale()
{
    // Repeated calls, one for each key typed, stop here, so the prefix is put before the summary
    // once.
    if (!m_result || m_bResultStale)
        return;
    // The result itself is kept, and its report and picture can still be saved. The flag stops
    // RequestPicture and the redraw after a resize, so the old picture does not come back.
    m_bResultStale = true;
    m_summary.SetWindowText(kStaleSummary + m_summary.GetWindowText());
    ::KillTimer(m_hWnd, kPictureTimer);
    m_renderer->Request(nullptr, 0, 0);
    m_picture.Clear(kPictureStale);
}

void CStudioWnd::OnFieldChanged()
{
    MarkResultStale();
    UpdateControls();
}

void CStudioWnd::ProposeOutput()
{
    // Does nothing once the user has chosen an output. Callers set the sculpt field first, because
    // the proposal is made from its text.
    if (m_bOutputProposed)
        SetPath(m_outputPath, ProposedOutputPath(FieldText(m_sculptPath)));
}

void CStudioWnd::OnEnChangeSculpt()
{
    // The output is proposed first, so that UpdateControls, called from OnFieldChanged, judges
    // readiness with the new output in place.
    ProposeOutput();
    OnFieldChanged();
}

void CStudioWnd::OnEnChangePath()
{
    OnFieldChanged();
}

void CStudioWnd::OnEnChangeOutput()
{
    // Typing an output makes it the user's own; clearing the field hands it back to the proposal,
    // which fills it at the next change of the sculpt.
    if (!m_bSettingText)
        m_bOutputProposed = FieldText(m_outputPath).empty();
    OnFieldChanged();
}

// A file taken from the drop-down: the field does not hold it yet when this arrives.
void CStudioWnd::OnCbnSelChangeSculpt()
{
    const int chosen = m_sculptPath.GetCurSel();
    // A negative index means that no entry is selected, and the field is left alone.
    if (chosen < 0)
        return;
    SetPath(m_sculptPath, PathBoxItem(m_sculptPath, chosen));
    ProposeOutput();
    OnFieldChanged();
}

void CStudioWnd::OnCbnSelChangeUv()
{
    const int chosen = m_uvPath.GetCurSel();
    if (chosen < 0)
        return;
    SetPath(m_uvPath, PathBoxItem(m_uvPath, chosen));
    OnFieldChanged();
}

void CStudioWnd::OnCbnSelChangeOutput()
{
    const int chosen = m_outputPath.GetCurSel();
    if (chosen < 0)
        return;
    SetPath(m_outputPath, PathBoxItem(m_outputPath, chosen));
    // SetPath works under m_bSettingText, so the choice has to be recorded here.
    m_bOutputProposed = false;
    OnFieldChanged();
}

void CStudioWnd::OnCbnKillFocusPath()
{
    for (const CComboBox* field : { &m_sculptPath, &m_uvPath, &m_outputPath })
        ShowPathBoxEnd(*field);
}

// Works out the state of the controls afresh from m_run, m_result and the fields, and has to be
// called after any of them changes. SetRunning looks after the path fields, Browse, Keep
// everything and Cancel, which depend on the run alone.
void CStudioWnd::UpdateControls()
{
    const bool running = m_run != nullptr;
    // Readiness asks for three texts that are not empty. The tolerance is checked when Convert is
    // clicked, where a message can say what is wrong with it.
    const bool ready = !FieldText(m_sculptPath).empty() && !FieldText(m_uvPath).empty()
        && !FieldText(m_outputPath).empty();
    SetEnabled(m_convert, !running && ready);
    // Beside Convert, in the place the progress takes while a run goes.
    SetShown(m_convertReason, !running);
    SetShown(m_stage, running);
    if (!running) {
        const std::string reason
            = ConvertReason(FieldText(m_sculptPath), FieldText(m_uvPath), FieldText(m_outputPath));
        // The line is rewritten when the reason differs, which spares a redraw at every key typed.
        if (m_convertReason.GetWindowText() != reason)
            m_convertReason.SetWindowTextUtf8(reason);
    }
    m_hint.Show(!running && m_result == nullptr);
    // The tolerance and the two options below it apply to the mode that keeps everything; in the
    // plain mode, and while a run goes, they are disabled.
    const bool keep = m_keepEverything.GetCheck() == BST_CHECKED;
    SetEnabled(m_toleranceLabel, !running && keep);
    SetEnabled(m_tolerance, !running && keep);
    SetEnabled(m_followMesh, !running && keep);
    SetEnabled(m_markUnmatched, !running && keep);
    // A stale result still counts, so what was converted can be saved after the fields have been
    // edited.
    const bool shown = !running && m_result != nullptr;
    SetEnabled(m_copyFaces, shown && m_result->Result().UnmatchedFaces().GetSize() > 0);
    SetEnabled(m_saveReport, shown);
    SetEnabled(m_savePicture, shown);
    SetEnabled(m_showInFolder, shown);
}

void CStudioWnd::OnBnClickedKeepEverything()
{
    OnFieldChanged();
}

std::string CStudioWnd::FolderFor(const CComboBox& field, const std::string& remembered) const
{
    const std::string fromField = FolderOf(FieldText(field));
    return fromField.empty() ? remembered : fromField;
}

void CStudioWnd::BrowseInput(CComboBox& field, const char* title, std::string& folder)
{
    if (m_run)
        return;
    FileRequestOptions options;
    options.title = title;
    options.filter = kObjFilter;
    options.defaultExtension = "obj";
    options.folder = FolderFor(field, folder);
    const auto path = AfxAskOpenPath(m_hWnd, options);
    // No path means the request was cancelled: neither the field nor the remembered folder
    // changes.
    if (!path)
        return;
    // The reference leads into m_settings, so the folder serves the next request and is saved when
    // the window goes.
    folder = FolderOf(*path);
    SetPath(field, *path);
    if (&field == &m_sculptPath)
        ProposeOutput();
    UpdateControls();
}

void CStudioWnd::OnBnClickedBrowseSculpt()
{
    BrowseInput(m_sculptPath, kOpenSculptTitle, m_settings.sculptFolder);
}

void CStudioWnd::OnBnClickedBrowseUv()
{
    BrowseInput(m_uvPath, kOpenUvTitle, m_settings.uvFolder);
}

void CStudioWnd::OnBnClickedBrowseOutput()
{
    if (m_run)
        return;
    FileRequestOptions options;
    options.title = kSaveOutputTitle;
    options.filter = kObjFilter;
    options.defaultExtension = "obj";
    const std::string current = FieldText(m_outputPath);
    options.folder = FolderFor(m_outputPath, m_settings.outputFolder);
    // Everything after the last separator: "C:\models\head.obj" gives "head.obj". When there is no
    // separator, npos + 1 wraps to 0 and the whole text is taken.
    options.fileName = current.substr(current.find_last_of("\\/:") + 1);
    const auto path = AfxAskSavePath(m_hWnd, options);
    if (!path)
        return;
    m_settings.outputFolder = FolderOf(*path);
    SetPath(m_outputPath, *path);
    m_bOutputProposed = false;
    // The request asked before it took a file that is there.
    FileIdentity existing;
    // Consent is remembered for this exact path, and only if a file stood there. Should one appear
    // between the choice and the conversion, MayWriteOutput still asks.
    m_strReplaceAgreed = AfxFileIdentity(*path, existing) ? *path : std::string();
    UpdateControls();
}

void CStudioWnd::OnBnClickedConvert()
{
    // Enter arrives here whatever is enabled.
    if (m_run || !m_convert.IsWindowEnabled())
        return;
    ConversionJob job;
    job.sculptPath = FieldText(m_sculptPath);
    job.uvPath = FieldText(m_uvPath);
    job.outPath = FieldText(m_outputPath);
    job.mode = m_keepEverything.GetCheck() == BST_CHECKED ? ConversionMode::kPreserve
                                                          : ConversionMode::kPlain;
    // In the plain mode the tolerance and the two options keep the values a ConversionJob starts
    // with, and whatever the tolerance field holds is not looked at.
    if (job.mode == ConversionMode::kPreserve) {
        const std::string text = m_tolerance.GetWindowText();
        const DistanceParse parse = ParseLocalDistance(text, UserDecimalSeparator(), job.tolerance);
        if (parse != DistanceParse::kDistance) {
            const std::string message = std::string("Tolerance: \"") + text
                + (parse == DistanceParse::kTooLarge ? "\" is too large."
                                                     : "\" is not a number of 0 or more.")
                + "\nType a distance such as "
                + WithDecimalSeparator(ToleranceText(kPreserveTolerance), UserDecimalSeparator())
                + ".";
            MessageBox(message.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
            // The focus goes back to the field with its whole text selected, so that typing
            // replaces it.
            m_tolerance.SetFocus();
            m_tolerance.SetSel(0, -1);
            return;
        }
        // The field always holds a number: one other than the default was given.
        job.toleranceGiven = job.tolerance != kPreserveTolerance;
        job.topology = m_followMesh.GetCheck() == BST_CHECKED;
        job.markUnmatched = m_markUnmatched.GetCheck() == BST_CHECKED;
    }
    // The last point at which converting can be called off; up to here the old result, the fields
    // and the lists of recent files are untouched.
    if (!MayWriteOutput(job))
        return;
    // The consent is good for one run. The next conversion to the same path asks again, as the
    // file then holds this run's output.
    m_strReplaceAgreed.clear();
    // The paths are remembered here because the job is moved into the run below.
    RememberFile(m_settings.sculptFiles, job.sculptPath);
    RememberFile(m_settings.uvFiles, job.uvPath);
    RememberFile(m_settings.outputFiles, job.outPath);
    FillRecent(m_sculptPath, m_settings.sculptFiles);
    FillRecent(m_uvPath, m_settings.uvFiles);
    FillRecent(m_outputPath, m_settings.outputFiles);
    auto run = std::make_shared<CStudioRun>(std::move(job));
    {
        // One batch covers the clearing of the old result and the change to the running state, so
        // the window is redrawn once.
        CRedrawBatch batch(*this);
        ClearResult();
        // Set before SetRunning, whose call of UpdateControls reads m_run.
        m_run = run;
        SetRunning(true);
    }
    const HWND window = m_hWnd;
    // The worker shares ownership of the run and uses a copied window handle, not the window
    // object. The message is posted after Execute has returned, so OnRunEnded finds the run
    // finished.
    m_worker.Post([run, window] {
        run->Execute();
        ::PostMessageA(window, WM_RUN_ENDED, 0, 0);
    });
}

bool CStudioWnd::MayWriteOutput(const ConversionJob& job)
{
    // The sculpt is left out: the merged file may take its place.
    const RunFile files[] = { { job.uvPath, RunFile::kInput }, { job.outPath, RunFile::kOutput } };
    if (AfxFindRunFileClash(files, 2)) {
        const std::string message = job.outPath
            + "\nis the UV file, which converting would replace; nothing was written. Choose "
              "another output (it may be the sculpt).";
        MessageBox(message.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
        m_outputPath.SetFocus();
        return false;
    }
    FileIdentity existing;
    // Nothing has to be asked when no file stands at the output path, or when the Save request has
    // already had the user agree to replace this very path.
    if (!AfxFileIdentity(job.outPath, existing) || job.outPath == m_strReplaceAgreed)
        return true;
    const std::string question = job.outPath
        + (AfxSameFile(job.outPath, job.sculptPath)
                ? "\nis the sculpt.\nDo you want to replace it with the converted model?"
                : "\nalready exists.\nDo you want to replace it?");
    // No is the default button, so pressing Enter does not replace the file.
    return MessageBox(
               question.c_str(), kReplaceOutputTitle, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2)
        == IDYES;
}

void CStudioWnd::OnBnClickedCancel()
{
    // Esc too: it stops a run. With none going it does nothing, since a window that closed
    // on a stray Esc would take the fields and the outcome with it.
    if (!m_run)
        return;
    // Only asks the run to stop: m_run stays set and the fields stay disabled until OnRunEnded
    // arrives. Cancel is disabled here, which also keeps OnTimer from writing over the text below.
    m_run->Cancel();
    m_cancel.EnableWindow(FALSE);
    m_stage.SetWindowTextUtf8("Cancelling\u2026");
}

CStudioWnd::CRedrawBatch::CRedrawBatch(CStudioWnd& window)
    : m_window(window)
{
    // Batches nest, and just the outermost switches drawing: when SetRunning opens its own inside
    // Convert's, the count goes 1, 2, 1, 0.
    if (m_window.m_redrawBatches++ == 0)
        m_window.SendMessage(WM_SETREDRAW, FALSE);
}

CStudioWnd::CRedrawBatch::~CRedrawBatch()
{
    if (--m_window.m_redrawBatches == 0) {
        // Switching drawing back on does not repaint what changed meanwhile, so the frame and all
        // children are invalidated as well.
        m_window.SendMessage(WM_SETREDRAW, TRUE);
        ::RedrawWindow(m_window.m_hWnd, nullptr, nullptr,
            RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
}

void CStudioWnd::SetRunning(bool running)
{
    // Read before anything is disabled or hidden, since hiding the focused control can take the
    // focus away from it.
    const HWND focus = ::GetFocus();
    CRedrawBatch batch(*this);
    for (CWnd* control : { static_cast<CWnd*>(&m_sculptPath), static_cast<CWnd*>(&m_uvPath),
             static_cast<CWnd*>(&m_outputPath), static_cast<CWnd*>(&m_sculptBrowse),
             static_cast<CWnd*>(&m_uvBrowse), static_cast<CWnd*>(&m_outputBrowse),
             static_cast<CWnd*>(&m_keepEverything) })
        SetEnabled(*control, !running);
    SetEnabled(m_cancel, running);
    m_progress.SetPos(0);
    // Matches no stage, so the first report of the new run writes its text.
    m_shownStage = -1;
    m_stage.SetWindowTextUtf8(running ? "Starting\u2026" : "");
    if (running) {
        m_cancel.ShowWindow(SW_SHOW);
        m_convert.ShowWindow(SW_HIDE);
        m_progress.ShowWindow(SW_SHOW);
        ::SetTimer(m_hWnd, kProgressTimer, kProgressPeriodMs, nullptr);
    } else {
        ::KillTimer(m_hWnd, kProgressTimer);
        m_convert.ShowWindow(SW_SHOW);
        m_cancel.ShowWindow(SW_HIDE);
        m_progress.ShowWindow(SW_HIDE);
    }
    UpdateControls();
    // The focus never stays on a control that went away. (Judged by the control alone:
    // the window counts as hidden while a batch lasts.)
    const bool focusGone = focus == nullptr || !::IsWindowEnabled(focus)
        || (::GetWindowLongA(focus, GWL_STYLE) & WS_VISIBLE) == 0;
    // Clicking Convert hides the button that has the focus, which passes to Cancel in the same
    // place; when the run ends it goes back the other way.
    if (focusGone)
        (running ? m_cancel : m_convert).SetFocus();
}

void CStudioWnd::ClearResult()
{
    ::KillTimer(m_hWnd, kPictureTimer);
    m_renderer->Request(nullptr, 0, 0);
    if (m_result) {
        // Freeing a dense result takes a while: the worker does it.
        m_worker.Post([old = std::move(m_result)]() mutable { old.reset(); });
        m_result = nullptr;
    }
    m_bResultStale = false;
    m_picture.Clear(kPictureNone);
    m_faces.ResetContent();
    m_summary.SetWindowText("");
}

LRESULT CStudioWnd::OnRunEnded(WPARAM, LPARAM)
{
    // The message alone is not trusted to mean the end: without a run, or with one still going,
    // nothing happens.
    if (!m_run || !m_run->Finished())
        return 0;
    // m_run is emptied before SetRunning(false), which would otherwise see a run in progress. The
    // local pointer keeps the run alive for the summary and the boxes below.
    const std::shared_ptr<CStudioRun> run = std::exchange(m_run, nullptr);
    // The user asked to close during the run, so the window goes without showing the outcome.
    if (m_bCloseWhenEnded) {
        DestroyWindow();
        return 0;
    }
    const ConversionEnd& end = run->End();
    {
        CRedrawBatch batch(*this);
        SetRunning(false);
        if (end.status == ConversionStatus::kWritten) {
            // A run that failed or was cancelled is not kept, so m_result stands for an output
            // that was written.
            m_result = run;
            ShowResult();
        } else {
            m_summary.SetWindowText(
                end.status == ConversionStatus::kCancelled ? kCancelledText : kNotConvertedText);
        }
    }
    // The boxes come after the batch has ended: they wait for the user, and the window behind them
    // would not be drawn as long as redrawing was off.
    switch (end.status) {
    case ConversionStatus::kWritten:
    case ConversionStatus::kCancelled:
        break;
    case ConversionStatus::kFailed:
        // A refused job is what was asked, not a step that failed.
        MessageBox(StudioFailureText(run->Job(), end).c_str(), nullptr,
            end.kind == FailureKind::kRefused ? UINT { MB_OK | MB_ICONEXCLAMATION }
                                              : UINT { MB_OK | MB_ICONERROR });
        break;
    case ConversionStatus::kRaised:
        // The plain mode's face it cannot take, or a fault the user can do something about:
        // the window's words; any other, the failure box.
        if (const std::string text = StudioFailureText(run->Job(), end); !text.empty()) {
            MessageBox(text.c_str(), nullptr, MB_OK | MB_ICONERROR);
        } else if (end.failure) {
            try {
                // Thrown again so that it is the current exception when AfxReportCurrentFailure
                // runs.
                std::rethrow_exception(end.failure);
            } catch (...) {
                AfxReportCurrentFailure(m_hWnd);
            }
        } else {
            MessageBox(end.message.c_str(), nullptr, MB_OK | MB_ICONERROR);
        }
        break;
    }
    return 0;
}

void CStudioWnd::ShowResult()
{
    const CConversionResult& result = m_result->Result();
    m_summary.SetWindowText(
        WrittenSummaryLine(m_result->Job().outPath, result.Counts(), UserDigitGrouping()));
    const std::vector<std::string> lines
        = FaceListLines(result.UnmatchedFaces(), result.AmbiguousFaces(), kFaceListLimit);
    // Drawing is off while the lines are added, so a long list is not repainted line by line;
    // Invalidate then draws it once.
    m_faces.SendMessage(WM_SETREDRAW, FALSE);
    // Reserves room for the lines in one go, counting 24 bytes of text for each: 1000 lines ask
    // for 24000 bytes. This is an estimate for speed and no limit on their length.
    m_faces.InitStorage(static_cast<int>(lines.size()), static_cast<UINT>(lines.size() * 24));
    for (const std::string& line : lines)
        m_faces.AddString(line);
    m_faces.SendMessage(WM_SETREDRAW, TRUE);
    m_faces.Invalidate();
    // Needed again although SetRunning has already called it: m_result was still empty then, so
    // the save buttons were left disabled.
    UpdateControls();
    RequestPicture();
}

void CStudioWnd::RequestPicture()
{
    // Timers and view changes can arrive with no result or a stale one; both are ignored, which
    // leaves the picture's message in place.
    if (!m_result || m_bResultStale)
        return;
    const SIZE area = m_picture.PictureArea();
    m_picture.SetStatus(kPictureDrawing);
    // The renderer is handed the shared result, so the drawing does not depend on m_result staying
    // as it is.
    m_renderer->Request(m_result, area.cx, area.cy, m_picture.NextRequest());
}

LRESULT CStudioWnd::OnPictureReady(WPARAM, LPARAM)
{
    PictureBitmap bitmap;
    switch (m_renderer->Take(bitmap)) {
    case CPictureRenderer::Ready::kDrawn:
        // Drawn for a size the area no longer has (resized meanwhile), or coarse while the
        // model turned: shown until the drawing for the area replaces it.
        if (m_picture.SetBitmap(std::move(bitmap)))
            RequestPicture();
        break;
    case CPictureRenderer::Ready::kFailed:
        m_picture.Clear(kPictureFailed);
        break;
    case CPictureRenderer::Ready::kNothing:
        break;
    }
    return 0;
}

void CStudioWnd::OnBnClickedSaveReport()
{
    Save(SaveKind::kReport);
}

void CStudioWnd::OnBnClickedSavePicture()
{
    Save(SaveKind::kPicture);
}

void CStudioWnd::Save(SaveKind kind)
{
    if (!m_result || m_run)
        return;
    // A share of its own, which the worker's job copies as well: the result outlives a new
    // conversion that empties m_result while the file is being written. The job referred to below
    // lives inside it.
    const std::shared_ptr<CStudioRun> result = m_result;
    const ConversionJob& request = result->Job();
    const bool report = kind == SaveKind::kReport;
    FileRequestOptions options;
    options.title = report ? kSaveReportTitle : kSavePictureTitle;
    options.filter = report ? kJsonFilter : kPngFilter;
    options.defaultExtension = report ? "json" : "png";
    options.folder = FolderOf(request.outPath);
    // A stem of "head" gives "head-report.json" or "head-preview.png" as the suggested name.
    options.fileName = StemOf(request.outPath) + (report ? "-report.json" : "-preview.png");
    const auto path = AfxAskSavePath(m_hWnd, options);
    if (!path)
        return;
    // The same rule of which files of a run may be one as the command line's: the output
    // may stand over its own sculpt, nothing written over anything else of the run.
    const RunFile files[] = {
        { request.sculptPath, RunFile::kInput },
        { request.uvPath, RunFile::kInput },
        { request.outPath, RunFile::kOutputOverInput },
        { *path, RunFile::kOutput },
    };
    if (AfxFindRunFileClash(files, static_cast<int>(std::size(files)))) {
        const std::string message = *path
            + "\nis a file of the conversion (the sculpt, the UV file or the output); "
              "the "
            + (report ? "report" : "picture") + " was not saved. Choose another name.";
        MessageBox(message.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const HWND window = m_hWnd;
    // Saving goes to the same worker as the conversions, because SavePicture may have to build the
    // picture's input and has to run there.
    m_worker.Post([this, result, path = *path, report, window] {
        std::string problem;
        try {
            const bool saved = report ? result->SaveReport(path) : result->SavePicture(path);
            // A false return means that the file could not be created, and the reason is put into
            // words here. A failure while writing is raised instead and described in the handler
            // below.
            if (!saved)
                problem = StudioFailureText(result->Job(),
                    SaveFailedEnd(result->Job().mode,
                        report ? ConversionFile::kReport : ConversionFile::kPreview, path,
                        AfxSaveRefusal(), AfxSaveRefusalProblem()));
        } catch (...) {
            problem = DescribeCurrentFailure().text;
        }
        {
            const std::lock_guard<std::mutex> lock(m_saveLock);
            // A save that went well adds an empty text, which OnSaveEnded passes over. The lock is
            // released before the message is posted.
            m_saveProblems.push_back(std::move(problem));
        }
        ::PostMessageA(window, WM_SAVE_ENDED, 0, 0);
    });
}

LRESULT CStudioWnd::OnSaveEnded(WPARAM, LPARAM)
{
    std::vector<std::string> problems;
    {
        const std::lock_guard<std::mutex> lock(m_saveLock);
        // Takes all the waiting texts at once, so the worker is not held up by the lock while a
        // box is open. When two saves end close together, the first message may show both and the
        // second finds none.
        problems.swap(m_saveProblems);
    }
    for (const std::string& problem : problems) {
        if (!problem.empty())
            MessageBox(problem.c_str(), nullptr, MB_OK | MB_ICONERROR);
    }
    return 0;
}

void CStudioWnd::OnBnClickedShowInFolder()
{
    if (!m_result)
        return;
    // Explorer opens the folder with the file selected. The quotes keep a path with blanks in one
    // piece, as in /select,"C:\my models\head.obj".
    const std::string parameters = "/select,\"" + AfxFullPath(m_result->Job().outPath) + "\"";
    ::ShellExecuteW(
        m_hWnd, nullptr, L"explorer.exe", AfxWide(parameters).c_str(), nullptr, SW_SHOWNORMAL);
}

void CStudioWnd::OnBnClickedCopyFaces()
{
    if (!m_result || m_run)
        return;
    // Made from the faces of the result and not from the lines of the list, which kFaceListLimit
    // bounds. Ctrl+C gets here even while the button is disabled; with no faces the text is empty
    // and the clipboard keeps what it has.
    const std::string text = FaceListClipboardText(m_result->Result().UnmatchedFaces());
    if (!text.empty() && !CopyTextToClipboard(m_hWnd, text))
        MessageBox("The list could not be copied: another program holds the clipboard. Try again.",
            nullptr, MB_OK | MB_ICONEXCLAMATION);
}

LRESULT CStudioWnd::OnVKeyToItem(WPARAM wParam, LPARAM lParam)
{
    // Ctrl+C in the list copies it, as in any list of text; every other key is the list's.
    const bool copy = LOWORD(wParam) == 'C' && ::GetKeyState(VK_CONTROL) < 0;
    // Returning -1 tells the list box to treat the key as usual, which keeps the arrows and letter
    // search working.
    if (reinterpret_cast<HWND>(lParam) != m_faces.m_hWnd || !copy)
        return -1;
    OnBnClickedCopyFaces();
    // Tells the list box that the key has been dealt with, so that it does not also jump to an
    // entry beginning with C.
    return -2;
}

void CStudioWnd::OnLbnSelchangeFaces()
{
    m_picture.Select(CPictureView::SelectedFaces(m_faces.m_hWnd));
}

LRESULT CStudioWnd::OnMouseWheel(WPARAM wParam, LPARAM lParam)
{
    // The wheel goes to the focus; over the picture it is the picture's.
    const POINT at = { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
    RECT area;
    // The message gives the pointer in screen coordinates, as GetWindowRect does, so the two can
    // be compared directly. The macros above keep the sign, which matters on a monitor to the left
    // of or above the main one.
    m_picture.GetWindowRect(&area);
    if (::PtInRect(&area, at))
        return m_picture.SendMessage(WM_MOUSEWHEEL, wParam, lParam);
    Default();
    return 0;
}
