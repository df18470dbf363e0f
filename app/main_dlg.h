// The program's only window: Open the sculpt mesh, Open the UV-source mesh, Save the
// merged mesh. Save is enabled exactly when both inputs loaded.
#pragma once

#include "framework/gui/button.h"
#include "framework/gui/dialog.h"
#include "mesh/obj_mesh.h"

class CMainDlg : public CDialog {
public:
    explicit CMainDlg(CWnd* pParent = nullptr);
    ~CMainDlg() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    std::span<const DialogMessageEntry> GetMessageMap() const override;

    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnBnClickedOpenSculpt();
    void OnBnClickedOpenUV();
    void OnBnClickedSave();

private:
    void OpenInto(CObjMesh& mesh, bool& loaded, ObjLoadParts parts = ObjLoadParts::kEverything);
    void UpdateSaveButton();

    CButton m_btnOpenSculpt;
    CButton m_btnOpenUV;
    CButton m_btnSave;
    bool m_bSculptLoaded = false;
    bool m_bUVLoaded = false;
    CObjMesh m_sculptMesh;
    CObjMesh m_uvMesh;
    HICON m_hIcon;
};
