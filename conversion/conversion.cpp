/*
 * Runs a job through the conversion its mode names and gives front ends one result to read.
 * RunConversion clears the result, has the mode fill an outcome of its own, then moves that
 * outcome's end up into the result and adds the path to a failure. The counts, face lists and
 * report are read later from the outcome kept there, so the result has to outlive the references
 * handed out.
 */
#include "conversion/conversion.h"

#include "conversion/failure_text.h"
#include "preserve/report.h"
#include "transfer/match_report.h"
#include "transfer/uv_merge.h"

#include <cassert>
#include <utility>

namespace {

// Returns a reference into the job, or to an empty static string for the files the job has no path
// for; a local string would be gone by the time the caller reads it.
const std::string& PathOf(const ConversionJob& job, ConversionFile file)
{
    static const std::string kNone;
    switch (file) {
    case ConversionFile::kSculpt:
        return job.sculptPath;
    case ConversionFile::kUv:
        return job.uvPath;
    case ConversionFile::kOutput:
        return job.outPath;
    case ConversionFile::kReport:
        return job.reportPath;
    case ConversionFile::kNone:
    case ConversionFile::kPreview:
        break;
    }
    return kNone;
}

} // namespace

ConversionCounts CConversionResult::Counts() const
{
    assert(Written());
    ConversionCounts counts;
    // Fields a mode does not set keep their defaults, so positions and texCoords stay 0 here, and
    // the ambiguous, split and topology counts stay 0 in the other branch.
    if (m_mode == ConversionMode::kPreserve) {
        counts.faces = m_preserve->sculpt.FaceCount();
        counts.matched = m_preserve->match.m_matched;
        counts.ambiguous = m_preserve->match.m_ambiguous;
        counts.split = m_preserve->match.m_splitFaces;
        const TopologyOutcome& topology = m_preserve->topology;
        counts.followed = topology.followed;
        counts.byPosition = topology.byPosition;
        counts.byTransform = topology.byTransform;
        counts.byMesh = topology.byMesh;
    } else {
        const MergeSummary& summary = m_plain->summary;
        counts.positions = summary.positions;
        counts.texCoords = summary.texCoords;
        counts.faces = summary.faces;
        counts.matched = summary.matchedFaces;
    }
    // Derived rather than taken from the outcome: 100 faces with 90 matched give 10, in either
    // mode.
    counts.unmatched = counts.faces - counts.matched;
    return counts;
}

const CArray<int32_t>& CConversionResult::UnmatchedFaces() const
{
    // Goes by which outcome exists, not by the mode, so a result no conversion has filled yet
    // gives the empty list instead of following a null pointer.
    if (m_preserve)
        return m_preserve->unmatchedFaces;
    return m_plain ? m_plain->unmatchedFaces : m_noFaces;
}

const CArray<int32_t>& CConversionResult::AmbiguousFaces() const
{
    return m_preserve ? m_preserve->ambiguousFaces : m_noFaces;
}

const PlainOutcome* CConversionResult::Plain() const
{
    return m_plain.get();
}

const PreserveOutcome* CConversionResult::Preserve() const
{
    return m_preserve.get();
}

void RunConversion(
    const ConversionJob& job, const ConversionControl& control, CConversionResult& result)
{
    result.m_mode = job.mode;
    result.m_end = {};
    // Both go before anything can raise, so a reused result cannot show the outcome of an earlier
    // run.
    result.m_plain.reset();
    result.m_preserve.reset();
    // Only the outcome's and the paths' memory can fail here: the entry points never raise.
    try {
        if (job.mode == ConversionMode::kPreserve) {
            result.m_preserve = std::make_unique<PreserveOutcome>();
            PreserveJob preserve;
            preserve.sculptPath = job.sculptPath;
            preserve.uvPath = job.uvPath;
            preserve.outPath = job.outPath;
            preserve.tolerance = job.tolerance;
            preserve.toleranceGiven = job.toleranceGiven;
            preserve.reportPath = job.reportPath;
            preserve.topology = job.topology;
            preserve.markUnmatched = job.markUnmatched;
            RunPreserveConversion(preserve, control, *result.m_preserve);
            // This leaves the outcome's own end moved from; read the result's End() instead.
            result.m_end = std::move(result.m_preserve->end);
        } else {
            result.m_plain = std::make_unique<PlainOutcome>();
            const PlainJob plain { job.sculptPath, job.uvPath, job.outPath, job.reportPath };
            RunPlainConversion(plain, control, *result.m_plain);
            result.m_end = std::move(result.m_plain->end);
        }
        ConversionEnd& end = result.m_end;
        if (end.status == ConversionStatus::kFailed) {
            // Set before the check below, because FailureMessage builds the path into most of its
            // texts.
            end.path = PathOf(job, end.file);
            // The mode words its failures by the one rule FailureMessage states.
            assert(end.kind != FailureKind::kNone);
            assert(end.message == FailureMessage(job.mode, end));
        }
    } catch (...) {
        // An outcome made before the raise stays in the result, so a non-null Plain() or
        // Preserve() does not prove that anything was written; Written() does.
        result.m_end = RaisedEnd();
    }
}

bool SaveConversionReport(const CConversionResult& result, const std::string& path)
{
    assert(result.Written());
    // The topology part is handed over only when the mesh was followed; null stands for a run
    // without it.
    if (const PreserveOutcome* preserve = result.Preserve())
        return SavePreserveReport(path, preserve->sculpt, preserve->uv, preserve->match,
            preserve->topology.followed ? &preserve->topology : nullptr);
    const PlainOutcome& plain = *result.Plain();
    return SavePlainReport(path, plain.partners, plain.summary.matchedFaces,
        plain.uvSource.m_faces.GetCount(), kFaceMatchTolerance);
}
