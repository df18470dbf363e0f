// The main window of VeltranoStudio.exe: three path fields, the mode, Convert, and what
// the last run gave (summary, picture, faces without UVs, saving the report and the
// picture). It only gathers what the user asks for, hands it to the mode's one-call entry
// point on its worker thread, and shows the outcome; the window's own thread never waits
// for the work, so it answers every message at once.
#pragma once

#include "framework/gui/button.h"
#include "framework/gui/controls.h"
#include "framework/gui/dpi.h"
#include "framework/gui/frame_wnd.h"
#include "framework/gui/worker_thread.h"
#include "studio/empty_hint.h"
#include "studio/picture_renderer.h"
#include "studio/picture_view.h"
#include "studio/settings.h"
#include "studio/studio_run.h"
#include "studio/tooltips.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The command line's paths, any of them empty.
struct StudioPaths {
    std::string sculpt;
    std::string uv;
    std::string output;
};

class CStudioWnd : public CFrameWnd {
public:
    CStudioWnd();
    ~CStudioWnd() override;

    // Creates the window, fills the fields and shows it where it stood last time.
    void Open(const StudioPaths& paths, HICON hIcon);

protected:
    std::span<const WindowMessageEntry> GetMessageMap() const override;

    LRESULT OnCreate(WPARAM wParam, LPARAM lParam);
    LRESULT OnSize(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetMinMaxInfo(WPARAM wParam, LPARAM lParam);
    LRESULT OnDpiChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnActivate(WPARAM wParam, LPARAM lParam);
    LRESULT OnDropFiles(WPARAM wParam, LPARAM lParam);
    LRESULT OnTimer(WPARAM wParam, LPARAM lParam);
    LRESULT OnClose(WPARAM wParam, LPARAM lParam);
    LRESULT OnDestroy(WPARAM wParam, LPARAM lParam);
    LRESULT OnRunEnded(WPARAM wParam, LPARAM lParam);
    LRESULT OnPictureReady(WPARAM wParam, LPARAM lParam);
    LRESULT OnSaveEnded(WPARAM wParam, LPARAM lParam);
    LRESULT OnSysCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnHelp(WPARAM wParam, LPARAM lParam);
    void OnHelpPage();
    void OnHelpAbout();
    LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);

    void OnBnClickedBrowseSculpt();
    void OnBnClickedBrowseUv();
    void OnBnClickedBrowseOutput();
    void OnBnClickedKeepEverything();
    void OnBnClickedConvert();
    void OnBnClickedCancel();
    void OnBnClickedSaveReport();
    void OnBnClickedSavePicture();
    void OnBnClickedShowInFolder();
    void OnEnChangeSculpt();
    void OnEnChangePath();
    void OnEnChangeOutput();
    void OnCbnSelChangeSculpt();
    void OnCbnSelChangeUv();
    void OnCbnSelChangeOutput();
    void OnCbnKillFocusPath();
    // Any change of what the next run would be (a path, a box, the tolerance).
    void OnFieldChanged();
    void OnBnClickedCopyFaces();
    LRESULT OnVKeyToItem(WPARAM wParam, LPARAM lParam);
    void OnLbnSelchangeFaces();

private:
    enum class SaveKind { kReport, kPicture };

    // Changes to many controls at once, drawn once at the end: each change drawn on its
    // own keeps the window's thread from its messages for tens of milliseconds.
    class CRedrawBatch {
    public:
        explicit CRedrawBatch(CStudioWnd& window);
        ~CRedrawBatch();
        CRedrawBatch(const CRedrawBatch&) = delete;
        CRedrawBatch& operator=(const CRedrawBatch&) = delete;

    private:
        CStudioWnd& m_window;
    };

    void CreateControls();
    void ApplyFont();
    void Layout();
    void ShowAtPlacement();
    // Sets a path field's text without taking it for the user's typing.
    void SetPath(CComboBox& field, const std::string& path);
    // A path field's drop-down filled with the field's remembered files.
    void FillRecent(CComboBox& field, const std::vector<std::string>& files);
    // The options and last files as the settings left them, where the command line gave none.
    void ApplySettings(const StudioPaths& paths);
    // The summary and the picture of the last run marked as no longer what the fields say.
    void MarkResultStale();
    void ProposeOutput();
    void UpdateControls();
    void SetRunning(bool running);
    void ClearResult();
    void ShowResult();
    void RequestPicture();
    void BrowseInput(CComboBox& field, const char* title, std::string& folder);
    void Save(SaveKind kind);
    // Whether the job's output may be written: never over the UV file (over the sculpt
    // it may, as on the command line), and over a file already there only when the user
    // says so here or said so in the output's file request.
    bool MayWriteOutput(const ConversionJob& job);
    std::string FolderFor(const CComboBox& field, const std::string& remembered) const;

    CStatic m_sculptLabel;
    CComboBox m_sculptPath;
    CButton m_sculptBrowse;
    CStatic m_uvLabel;
    CComboBox m_uvPath;
    CButton m_uvBrowse;
    CStatic m_outputLabel;
    CComboBox m_outputPath;
    CButton m_outputBrowse;
    CButton m_keepEverything;
    CStatic m_toleranceLabel;
    CEdit m_tolerance;
    CButton m_followMesh;
    CButton m_markUnmatched;
    CButton m_convert;
    CButton m_cancel;
    CProgressCtrl m_progress;
    CStatic m_stage;
    CStatic m_convertReason;
    CStatic m_summary;
    CPictureView m_picture;
    CEmptyHint m_hint;
    CStatic m_facesLabel;
    CListBox m_faces;
    CButton m_saveReport;
    CButton m_savePicture;
    CButton m_showInFolder;
    CButton m_copyFaces;

    CFont m_font;
    CStudioTooltips m_tips;
    UINT m_dpi = kBaseDpi;
    StudioSettings m_settings;
    HWND m_hWndFocus = nullptr;
    // The output field holds the proposal made from the sculpt (or nothing), not a path
    // the user chose.
    bool m_bOutputProposed = true;
    // An existing file the user agreed to replace when choosing it as the output; asked
    // again once a run has written it.
    std::string m_strReplaceAgreed;
    bool m_bSettingText = false;
    bool m_bCloseWhenEnded = false;
    int m_redrawBatches = 0;
    // The stage the text beside the progress bar names, or -1.
    int m_shownStage = -1;
    // The fields have changed since the run shown.
    bool m_bResultStale = false;

    // The run going on, and the last one that wrote its output (what the window shows).
    std::shared_ptr<CStudioRun> m_run;
    std::shared_ptr<CStudioRun> m_result;

    std::mutex m_saveLock;
    std::vector<std::string> m_saveProblems;

    std::unique_ptr<CPictureRenderer> m_renderer;
    // Last: joined before anything its tasks use goes away.
    CWorkerThread m_worker;
};
