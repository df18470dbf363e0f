// One conversion as the window runs it: the job the user asked for, carried out on the
// window's worker thread by the one entry point, its progress readable from the window's
// thread at any time, and afterwards what the window shows of the result.
// Portable: nothing here knows of windows.
#pragma once

#include "common/conversion_control.h"
#include "conversion/conversion.h"
#include "framework/array.h"
#include "preview/preview_input.h"

#include <atomic>
#include <cstdint>
#include <string>

struct StudioProgress {
    // False until the conversion reported for the first time.
    bool started = false;
    ConversionStage stage = ConversionStage::kReadSculpt;
    // 0 to 1 within the stage.
    double fraction = 0.0;
};

class CStudioRun final : public CConversionProgress {
public:
    // The window asks for no report in the job: it is saved afterwards (SaveReport).
    explicit CStudioRun(ConversionJob job);
    ~CStudioRun();
    CStudioRun(const CStudioRun&) = delete;
    CStudioRun& operator=(const CStudioRun&) = delete;

    const ConversionJob& Job() const { return m_job; }

    // On the worker thread, once: the conversion. Never raises.
    void Execute() noexcept;
    // On the worker thread, after Execute wrote the output: builds what the picture is
    // drawn from, the first time. Raises (out of memory); tries again when called again.
    void EnsurePicture();
    // Any thread: the conversion stops within about 50 ms.
    void Cancel() noexcept { m_cancel.store(true); }

    // Any thread.
    StudioProgress GetProgress() const noexcept;
    // Whether Execute has returned. Once it has, everything below may be read from any
    // thread (nothing changes any more).
    bool Finished() const noexcept { return m_finished.load(std::memory_order_acquire); }

    // After Finished: the end, and when it is kWritten the counts and face lists.
    const CConversionResult& Result() const;
    const ConversionEnd& End() const { return Result().End(); }
    bool Written() const { return End().status == ConversionStatus::kWritten; }

    // What the picture is drawn from, once EnsurePicture returned; on the worker thread.
    const PreviewInput& PictureInput() const { return m_picture; }
    // The JSON of the command line's --report. False when the file could not be created;
    // write failures raise.
    bool SaveReport(const std::string& path) const;
    // The PNG of the command line's --preview, at its default size; on the worker thread.
    // As SavePreviewPng, and raises what EnsurePicture raises.
    bool SavePicture(const std::string& path);

private:
    void Report(ConversionStage stage, double fraction) noexcept override;

    ConversionJob m_job;
    std::atomic<bool> m_cancel { false };
    // 0 before the first report, else (stage + 1) << 24 | fraction in 1/2^24 steps.
    std::atomic<uint32_t> m_progress { 0 };
    std::atomic<bool> m_finished { false };
    CConversionResult m_result;
    PreviewInput m_picture;
    bool m_bPictureBuilt = false;
};
