/*
 * Carries one conversion between two threads: Execute fills the result and then raises an atomic
 * flag, while progress travels in a single atomic word, so a reader cannot pair one report's stage
 * with another's fraction. The picture's input is built later, on first need, and kept for further
 * drawings.
 */
#include "studio/studio_run.h"

#include "preview/preview_render.h"
#include "preview/preview_save.h"
#include "preview/result_preview_input.h"

#include <cassert>
#include <utility>

namespace {

constexpr uint32_t kFractionBits = 24;
constexpr double kFractionSteps = static_cast<double>((1u << kFractionBits) - 1);

} // namespace

CStudioRun::CStudioRun(ConversionJob job)
    : m_job(std::move(job))
{
}

CStudioRun::~CStudioRun() = default;

void CStudioRun::Execute() noexcept
{
    assert(!Finished());
    RunConversion(m_job, { this, &m_cancel }, m_result);
    // Stored last, with release order: a thread that reads true through Finished also sees the
    // completed m_result.
    m_finished.store(true, std::memory_order_release);
}

void CStudioRun::EnsurePicture()
{
    assert(Written());
    if (m_bPictureBuilt)
        return;
    BuildResultPreviewInput(m_result, m_picture);
    // Set after the build returns, so one that raised is repeated on the next call.
    m_bPictureBuilt = true;
}

StudioProgress CStudioRun::GetProgress() const noexcept
{
    const uint32_t packed = m_progress.load(std::memory_order_relaxed);
    StudioProgress progress;
    if (packed == 0)
        return progress;
    progress.started = true;
    progress.stage = static_cast<ConversionStage>((packed >> kFractionBits) - 1);
    progress.fraction = static_cast<double>(packed & ((1u << kFractionBits) - 1)) / kFractionSteps;
    return progress;
}

void CStudioRun::Report(ConversionStage stage, double fraction) noexcept
{
    const double clamped = fraction < 0.0 ? 0.0 : fraction > 1.0 ? 1.0 : fraction;
    // A fraction of 0.5 becomes 8388607 steps; the clamp keeps it out of the stage bits.
    const auto steps = static_cast<uint32_t>(clamped * kFractionSteps);
    m_progress.store(
        (static_cast<uint32_t>(stage) + 1) << kFractionBits | steps, std::memory_order_relaxed);
}

const CConversionResult& CStudioRun::Result() const
{
    assert(Finished());
    return m_result;
}

bool CStudioRun::SaveReport(const std::string& path) const
{
    return SaveConversionReport(Result(), path);
}

bool CStudioRun::SavePicture(const std::string& path)
{
    EnsurePicture();
    return SavePreviewPng(m_picture, path, kPreviewDefaultWidth, kPreviewDefaultHeight);
}
