#include "studio/studio_run.h"

#include "preserve/conversion.h"
#include "preserve/report.h"
#include "preview/plain_preview_input.h"
#include "preview/preserve_preview_input.h"
#include "preview/preview_render.h"
#include "preview/preview_save.h"
#include "transfer/conversion.h"
#include "transfer/match_report.h"
#include "transfer/uv_merge.h"

#include <cassert>
#include <utility>

namespace {

constexpr uint32_t kFractionBits = 24;
constexpr double kFractionSteps = static_cast<double>((1u << kFractionBits) - 1);

} // namespace

CStudioRun::CStudioRun(StudioRequest request)
    : m_request(std::move(request))
{
}

CStudioRun::~CStudioRun() = default;

void CStudioRun::Execute() noexcept
{
    assert(!Finished());
    const ConversionControl control { this, &m_cancel };
    try {
        if (m_request.keepEverything) {
            m_preserve = std::make_unique<PreserveOutcome>();
            PreserveJob job;
            job.sculptPath = m_request.sculptPath;
            job.uvPath = m_request.uvPath;
            job.outPath = m_request.outPath;
            job.tolerance = m_request.tolerance;
            // The field always holds a number: one other than the default was given.
            job.toleranceGiven = m_request.tolerance != kPreserveTolerance;
            RunPreserveConversion(job, control, *m_preserve);
            m_end = m_preserve->end;
        } else {
            m_plain = std::make_unique<PlainOutcome>();
            PlainJob job;
            job.sculptPath = m_request.sculptPath;
            job.uvPath = m_request.uvPath;
            job.outPath = m_request.outPath;
            RunPlainConversion(job, control, *m_plain);
            m_end = m_plain->end;
        }
    } catch (...) {
        // Only the outcomes' own memory can fail here: the conversions never raise.
        m_end.status = ConversionStatus::kRaised;
        m_end.failure = std::current_exception();
        const FailureReport report = DescribeCurrentFailure();
        m_end.message = report.text;
        m_end.outOfMemory = report.outOfMemory;
    }
    m_finished.store(true, std::memory_order_release);
}

void CStudioRun::EnsurePicture()
{
    assert(Written());
    if (m_bPictureBuilt)
        return;
    if (m_preserve)
        BuildPreservePreviewInput(m_preserve->sculpt, m_preserve->uv, m_preserve->match, m_picture);
    else
        BuildPlainPreviewInput(m_plain->sculpt, m_plain->uvSource, m_plain->partners, m_picture);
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
    const auto steps = static_cast<uint32_t>(clamped * kFractionSteps);
    m_progress.store(
        (static_cast<uint32_t>(stage) + 1) << kFractionBits | steps, std::memory_order_relaxed);
}

const ConversionEnd& CStudioRun::End() const
{
    assert(Finished());
    return m_end;
}

StudioCounts CStudioRun::Counts() const
{
    assert(Written());
    StudioCounts counts;
    if (m_preserve) {
        counts.faces = m_preserve->sculpt.FaceCount();
        counts.matched = m_preserve->match.m_matched;
        counts.ambiguous = m_preserve->match.m_ambiguous;
    } else {
        counts.faces = m_plain->summary.faces;
        counts.matched = m_plain->summary.matchedFaces;
    }
    counts.unmatched = counts.faces - counts.matched;
    return counts;
}

const CArray<int32_t>& CStudioRun::UnmatchedFaces() const
{
    assert(Written());
    return m_preserve ? m_preserve->unmatchedFaces : m_plain->unmatchedFaces;
}

const CArray<int32_t>& CStudioRun::AmbiguousFaces() const
{
    assert(Written());
    return m_preserve ? m_preserve->ambiguousFaces : m_noAmbiguous;
}

bool CStudioRun::SaveReport(const std::string& path) const
{
    assert(Written());
    if (m_preserve)
        return SavePreserveReport(path, m_preserve->sculpt, m_preserve->uv, m_preserve->match);
    return SavePlainReport(path, m_plain->partners, m_plain->summary.matchedFaces,
        m_plain->uvSource.m_faces.GetCount(), kFaceMatchTolerance);
}

bool CStudioRun::SavePicture(const std::string& path)
{
    EnsurePicture();
    return SavePreviewPng(m_picture, path, kPreviewDefaultWidth, kPreviewDefaultHeight);
}
