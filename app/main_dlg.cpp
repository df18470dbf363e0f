/*
 * Takes the user through two Opens and a Save. Both Open handlers go through OpenInto, which asks
 * for a path, loads one mesh and records the outcome in that mesh's flag; UpdateSaveButton then
 * enables Save only while both flags are set. Save merges the two meshes into a chosen path,
 * reports the result, and clears flags and meshes.
 */
#include "main_dlg.h"

#include "file_request.h"
#include "framework/gui/paint_dc.h"
#include "framework/gui/win_app.h"
#include "res/resource.h"
#include "transfer/merged_save.h"
#include "transfer/uv_merge.h"
#include "ui/failed_text.h"

static_assert(sizeof(bool) == 1);

namespace {

const char kFailedCaption[] = "Error";

} // namespace

// The icon comes from AfxGetApp(), so the application object must exist before a dialog is
// constructed.
CMainDlg::CMainDlg(CWnd* pParent)
    : CDialog(IDD_MAIN_DIALOG, pParent)
    , m_hIcon(AfxGetApp()->LoadIcon(IDR_MAINFRAME))
{
}

CMainDlg::~CMainDlg() = default;

void CMainDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_OPEN_SCULPT, m_btnOpenSculpt);
    DDX_Control(pDX, IDC_OPEN_UV, m_btnOpenUV);
    DDX_Control(pDX, IDC_SAVE, m_btnSave);
}

std::span<const DialogMessageEntry> CMainDlg::GetMessageMap() const
{
    // Static because the returned span only refers to the table, which must outlive this call.
    static const DialogMessageEntry kMap[] = {
        MapPaint(&CMainDlg::OnPaint),
        MapQueryDragIcon(&CMainDlg::OnQueryDragIcon),
        MapButtonClicked(IDC_OPEN_SCULPT, &CMainDlg::OnBnClickedOpenSculpt),
        MapButtonClicked(IDC_OPEN_UV, &CMainDlg::OnBnClickedOpenUV),
        MapButtonClicked(IDC_SAVE, &CMainDlg::OnBnClickedSave),
    };
    return kMap;
}

BOOL CMainDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    // Neither mesh is loaded yet. The button can be disabled here only because DoDataExchange has
    // bound it to its control by now.
    m_btnSave.EnableWindow(FALSE);
    return TRUE;
}

void CMainDlg::OnPaint()
{
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    RECT rect;
    GetClientRect(&rect);
    // The + 1 rounds an odd leftover up: a client width of 37 with a 32-pixel icon gives (37 - 32
    // + 1) / 2 = 3.
    const int x = (rect.right - rect.left - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (rect.bottom - rect.top - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CMainDlg::OnQueryDragIcon()
{
    return m_hIcon;
}

void CMainDlg::OnBnClickedOpenSculpt()
{
    OpenInto(m_sculptMesh, m_bSculptLoaded, ObjLoadParts::kWithoutTexCoords);
}

void CMainDlg::OnBnClickedOpenUV()
{
    OpenInto(m_uvMesh, m_bUVLoaded, ObjLoadParts::kWithoutPositions);
}

void CMainDlg::OpenInto(CObjMesh& mesh, bool& loaded, ObjLoadParts parts)
{
    if (const auto path = AskObjPath(m_hWnd, FileRequest::kImportObj)) {
        // Without a path this is skipped, so an earlier mesh and its flag stay usable. A failed
        // load clears the flag and so disables Save, even if an earlier file had loaded.
        loaded = mesh.LoadObjFile(*path, parts);
        if (!loaded)
            MessageBox(kFailedText, kFailedCaption, MB_ICONERROR);
    }
    UpdateSaveButton();
}

void CMainDlg::OnBnClickedSave()
{
    // When no path comes back, nothing is written, but the reset below still runs.
    if (const auto path = AskObjPath(m_hWnd, FileRequest::kExportObj)) {
        if (SaveMergedObj(m_sculptMesh, m_uvMesh, *path, kFaceMatchTolerance))
            MessageBox("Ok!\nTry to import it in ZBrush...", "Info", MB_ICONINFORMATION);
        else
            MessageBox(kFailedText, kFailedCaption, MB_ICONERROR);
    }
    // Every Save that returns starts the workflow over; a raised failure skips this and
    // keeps both inputs for another try.
    m_bSculptLoaded = false;
    m_bUVLoaded = false;
    m_sculptMesh.Clear();
    m_uvMesh.Clear();
    m_btnSave.EnableWindow(FALSE);
}

void CMainDlg::UpdateSaveButton()
{
    m_btnSave.EnableWindow(m_bSculptLoaded && m_bUVLoaded);
}
