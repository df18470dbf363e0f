// One conversion as the window runs it: what the user asked for, carried out on the
// window's worker thread by the mode's one-call entry point, its progress readable from
// the window's thread at any time, and afterwards what the window shows of the result.
// Portable: nothing here knows of windows.
#pragma once

#include "common/conversion_control.h"
#include "framework/array.h"
#include "preserve/match.h"
#include "preview/preview_input.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

struct StudioRequest {
    std::string sculptPath;
    std::string uvPath;
    std::string outPath;
    // The keep-everything mode, else the dialog's exact path.
    bool keepEverything = true;
    // Keep-everything mode only; >= 0.
    double tolerance = kPreserveTolerance;
};

// What the summary line counts. Unmatched faces include the ambiguous ones.
struct StudioCounts {
    int32_t faces = 0;
    int32_t matched = 0;
    int32_t unmatched = 0;
    int32_t ambiguous = 0;
};

struct StudioProgress {
    // False until the conversion reported for the first time.
    bool started = false;
    ConversionStage stage = ConversionStage::kReadSculpt;
    // 0 to 1 within the stage.
    double fraction = 0.0;
};

struct PlainOutcome;
struct PreserveOutcome;

class CStudioRun final : public CConversionProgress {
public:
    explicit CStudioRun(StudioRequest request);
    ~CStudioRun();
    CStudioRun(const CStudioRun&) = delete;
    CStudioRun& operator=(const CStudioRun&) = delete;

    const StudioRequest& Request() const { return m_request; }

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

    // After Finished.
    const ConversionEnd& End() const;
    bool Written() const { return End().status == ConversionStatus::kWritten; }

    // After Finished and Written. Face numbers are 0-based, in file order; the ambiguous
    // ones are among the unmatched (none in the plain mode).
    StudioCounts Counts() const;
    const CArray<int32_t>& UnmatchedFaces() const;
    const CArray<int32_t>& AmbiguousFaces() const;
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

    StudioRequest m_request;
    std::atomic<bool> m_cancel { false };
    // 0 before the first report, else (stage + 1) << 24 | fraction in 1/2^24 steps.
    std::atomic<uint32_t> m_progress { 0 };
    std::atomic<bool> m_finished { false };
    std::unique_ptr<PreserveOutcome> m_preserve;
    std::unique_ptr<PlainOutcome> m_plain;
    ConversionEnd m_end;
    CArray<int32_t> m_noAmbiguous;
    PreviewInput m_picture;
    bool m_bPictureBuilt = false;
};
