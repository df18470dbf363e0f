// The plain conversion, start to end: the dialog's three steps.
//
// How the work is spread over the cores: the two files are independent until the merge,
// so the UV source loads beside the sculpt, each on half the threads. The save then
// matches on a pool of threads while a writer thread writes the positions and texture
// coordinates, and then each chunk of faces once the matching has settled it, the chunks
// formatted on every thread and written in order (SaveMergedObj). A merge that raises
// wins over a write that failed. The bytes are the same whatever the thread count.
//
// What is done when something goes wrong: a UV-source load that failed or raised on the
// second core is not reported; it is simply done again after the sculpt load, in the
// dialog's order. When the sculpt load failed, the UV-source load that ran beside it is
// dropped and both are done again in that order: the two loads can collide where the
// platform opens files exclusively (one file given as both inputs, on Windows), and
// running both at once needs more memory than one after the other. Only a load that fails
// in the dialog's order is reported. Asked to stop, every piece at work stops at its next
// block or chunk, the save is abandoned, and the outcome is kCancelled.
#include "transfer/conversion.h"

#include "common/progress_relay.h"
#include "framework/open_refusal.h"
#include "framework/save_file.h"
#include "framework/side_task.h"
#include "transfer/match_report.h"
#include "transfer/plain_face_scan.h"
#include "transfer/uv_merge.h"

#include <string>
#include <utility>

namespace {

// The merge reads positions from the sculpt mesh alone, texture coordinates from the UV
// source alone.
constexpr ObjLoadParts kSculptParts = ObjLoadParts::kWithoutTexCoords;
constexpr ObjLoadParts kUvParts = ObjLoadParts::kWithoutPositions;

class CPlainRun {
public:
    CPlainRun(const PlainJob& job, CProgressRelay& relay, PlainOutcome& outcome)
        : m_job(job)
        , m_relay(relay)
        , m_outcome(outcome)
    {
    }

    // Fills m_outcome.end, but lets raised failures through.
    void Run();

private:
    CStageMeter Meter(ConversionStage stage) { return CStageMeter(m_relay, stage); }
    bool LoadSculpt()
    {
        return m_outcome.sculpt.LoadObjFile(
            m_job.sculptPath, kSculptParts, Meter(ConversionStage::kReadSculpt));
    }
    bool LoadUv()
    {
        return m_outcome.uvSource.LoadObjFile(
            m_job.uvPath, kUvParts, Meter(ConversionStage::kReadUv));
    }
    // A step that did not succeed: kCancelled when asked to stop, else kFailed.
    // `reason`: the system's words for why, where it gave some.
    void Failed(FailureKind kind, ConversionFile file, const char* step, const std::string& path,
        std::string reason = {});

    const PlainJob& m_job;
    CProgressRelay& m_relay;
    PlainOutcome& m_outcome;
};

void CPlainRun::Run()
{
    // An output or report whose folder is missing fails as its save would, before the
    // loads that would be lost: the same step and file, only sooner.
    if (const std::string reason = AfxMissingSaveFolder(m_job.outPath); !reason.empty())
        return Failed(FailureKind::kSaveFailed, ConversionFile::kOutput, "saving the merged mesh",
            m_job.outPath, reason);
    if (const std::string reason
        = m_job.reportPath.empty() ? std::string() : AfxMissingSaveFolder(m_job.reportPath);
        !reason.empty())
        return Failed(FailureKind::kSaveFailed, ConversionFile::kReport, "saving the report",
            m_job.reportPath, reason);
    bool uvLoaded = false;
    bool sculptLoaded = false;
    {
        CSideTask uvLoader([&] { uvLoaded = LoadUv(); });
        sculptLoaded = LoadSculpt();
        // A failure there is not reported: the load is simply done again below.
        uvLoader.Join();
    }
    if (!sculptLoaded && !m_relay.Cancelled()) {
        // The UV load may have held the same file: once more, in the dialog's order.
        m_outcome.uvSource.Clear();
        uvLoaded = false;
        m_relay.Restart(ConversionStage::kReadUv);
        sculptLoaded = LoadSculpt();
    }
    if (!sculptLoaded)
        return Failed(FailureKind::kLoadFailed, ConversionFile::kSculpt, "loading the sculpt mesh",
            m_job.sculptPath, AfxOpenRefusal(m_job.sculptPath));
    m_relay.Report(ConversionStage::kReadSculpt, 1.0);
    if (!uvLoaded && !m_relay.Cancelled()) {
        m_relay.Restart(ConversionStage::kReadUv);
        uvLoaded = LoadUv();
    }
    if (!uvLoaded)
        return Failed(FailureKind::kLoadFailed, ConversionFile::kUv, "loading the UV-source mesh",
            m_job.uvPath, AfxOpenRefusal(m_job.uvPath));
    if (!m_relay.Report(ConversionStage::kReadUv, 1.0)) {
        m_outcome.end.status = ConversionStatus::kCancelled;
        return;
    }

    MergeSummary& summary = m_outcome.summary;
    summary.partners = &m_outcome.partners;
    // The write ends only once the output (and the report) are in place.
    const MergeSaveMeters meters { Meter(ConversionStage::kMatch),
        Meter(ConversionStage::kWrite).Span(0.0, 0.99) };
    const bool saved = SaveMergedObj(
        m_outcome.sculpt, m_outcome.uvSource, m_job.outPath, kFaceMatchTolerance, &summary, meters);
    summary.partners = nullptr;
    if (!saved)
        return Failed(FailureKind::kSaveFailed, ConversionFile::kOutput, "saving the merged mesh",
            m_job.outPath, AfxSaveRefusal());
    // The output is in place: too late to stop.
    if (!m_job.reportPath.empty()
        && !SavePlainReport(m_job.reportPath, m_outcome.partners, summary.matchedFaces,
            m_outcome.uvSource.m_faces.GetCount(), kFaceMatchTolerance)) {
        m_outcome.end
            = FailedEnd(FailureKind::kSaveFailed, ConversionFile::kReport, 0, AfxSaveRefusal());
        m_outcome.end.message = std::string("saving the report failed: ") + m_job.reportPath;
        return;
    }

    const CArray<int32_t>& partners = m_outcome.partners;
    const int32_t faces = partners.GetCount();
    m_outcome.unmatchedFaces.SetSizeForOverwrite(faces - summary.matchedFaces);
    int32_t* unmatched = m_outcome.unmatchedFaces.GetData();
    for (int32_t f = 0; f < faces; ++f) {
        if (partners.GetData()[f] < 0)
            *unmatched++ = f;
    }
    m_relay.Complete();
    m_outcome.end.status = ConversionStatus::kWritten;
}

void CPlainRun::Failed(FailureKind kind, ConversionFile file, const char* step,
    const std::string& path, std::string reason)
{
    if (m_relay.Cancelled()) {
        m_outcome.end.status = ConversionStatus::kCancelled;
        return;
    }
    m_outcome.end = FailedEnd(kind, file, 0, std::move(reason));
    m_outcome.end.message = std::string(step) + " failed: " + path;
}

// Where the matching found a face it cannot take, once it raised: the files are read
// again for it, a cost paid only on this path. A fault on the way leaves it unsaid.
void ExplainInvalidArgument(const PlainJob& job, PlainOutcome& outcome) noexcept
{
    try {
        outcome.end.reason = DescribeUntakableFace(
            job.sculptPath, job.uvPath, outcome.sculpt.m_vertices.GetCount());
    } catch (...) {
        outcome.end.reason.clear();
    }
}

void Forget(PlainOutcome& outcome)
{
    outcome.summary = {};
    outcome.sculpt.Clear();
    outcome.uvSource.Clear();
    outcome.partners.RemoveAll();
    outcome.unmatchedFaces.RemoveAll();
}

} // namespace

void RunPlainConversion(
    const PlainJob& job, const ConversionControl& control, PlainOutcome& outcome)
{
    Forget(outcome);
    outcome.end = {};
    CProgressRelay relay(control);
    try {
        CPlainRun(job, relay, outcome).Run();
    } catch (const CInvalidArgException&) {
        outcome.end = RaisedEnd();
        ExplainInvalidArgument(job, outcome);
    } catch (...) {
        outcome.end = RaisedEnd();
    }
    if (outcome.end.status != ConversionStatus::kWritten)
        Forget(outcome);
}
