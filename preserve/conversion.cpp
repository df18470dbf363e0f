// The keep-everything conversion, start to end.
//
// How the work is spread over cores (as many as ThreadCount gives): the UV file is read
// beside the sculpt, each in parts on every core, and the sculpt's thread then takes a share
// of the UV file's parts. The output is then written in step with the matching
// (common/face_pipeline.h): on another thread the two indexes of the UV file alone are
// built side by side (the grid on every core), the search from the sculpt's vertices
// follows on every core, then the faces are matched in chunks on every core and settled in
// order (chunk_matching.h); meanwhile the caller's thread writes everything before the
// first face line and the UV file's texture lines, then the faces already settled, each
// part of the file formatted on every core (writer.h).
//
// What is done when something goes wrong:
//  - A sculpt that cannot be opened while the UV file is being read may be that very file
//    where files are opened exclusively (one file given as both inputs, on Windows): once
//    the UV read is over, the sculpt is read again.
//  - A UV file that could not be opened, or whose read raised on the second core, is read
//    again once both reads are over, before the output is begun; matching and saving
//    follow, one after the other. The file may have been held by the sculpt read, and a
//    fault may come from running both reads at once, which needs more memory than one
//    after the other.
//  - A fault while building the UV file's grid on a core of its own is forgotten: the grid
//    is built again after the table, and raises where a fault is reported.
//  - A fault while matching stops the save (its next batch of faces will not come) and is
//    raised once the save has let go of everything; where the write raised as well, the
//    matching's failure is the one raised.
//  - An output or report whose folder is missing is reported before anything is read;
//    a UV file that is not valid OBJ before an output that cannot be created otherwise
//    (the output is begun only for a UV file that was read).
//  - Asked to stop, every piece at work stops at its next block or chunk, the save is
//    abandoned and the outcome is kCancelled.
//  - A given tolerance too large for the sculpt is refused once both files are read,
//    before anything is matched or written.
//  - A sculpt with faces of which none took UVs is no merge: its last faces are never
//    settled, so the save is abandoned before the output takes its place.
// Every outcome but kWritten leaves the output as it was (the save piece's promise).
#include "preserve/conversion.h"

#include "common/face_pipeline.h"
#include "common/progress_relay.h"
#include "framework/chunk_pool.h"
#include "framework/open_refusal.h"
#include "framework/save_file.h"
#include "framework/side_task.h"
#include "framework/thread_count.h"
#include "number/distance_text.h"
#include "preserve/chunk_matching.h"
#include "preserve/face_matcher.h"
#include "preserve/reader.h"
#include "preserve/report.h"
#include "preserve/typical_edge.h"
#include "preserve/writer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace {

// With --topology, following the mesh takes the match stage from this share on.
constexpr double kFollowShare = 0.6;

// "FILE: cannot be written: No such file or directory", where the system gave a reason.
std::string WithReason(std::string message, const std::string& reason)
{
    if (!reason.empty())
        message += ": " + reason;
    return message;
}

// Whether a finished match of a sculpt with `faces` faces gave none of them UVs.
bool NothingMatched(const CPolyMatch& match, int32_t faces)
{
    return faces > 0 && match.m_matched == 0;
}

// Matches every face in chunks into `match`, telling `settled` (when given) as they settle;
// false when a meter asked to stop. `follow` (when given) runs once the position match is
// whole and fills in faces the match left without a partner, and only those: until it has
// run, faces are settled only up to the first such face.
bool MatchInChunks(CPolyFaceMatching& steps, const CPolyMatch& match, int32_t faces,
    CMatchProgress* settled, const std::function<bool()>& follow)
{
    // Small enough that the writer seldom waits and a request to stop is soon seen, large
    // enough that the lock is taken rarely.
    constexpr int32_t kChunk = 1 << 14;
    // With `follow`: the first face without a partner so far (faces before it are final).
    int32_t open = 0;
    int32_t doneUpTo = 0;
    // Beside the writer's thread, which follows the matching.
    CChunkPool pool(ThreadCount() - 1);
    const bool whole = MatchChunksInOrder(
        pool, faces, kChunk,
        [&](int32_t begin, int32_t end) { return steps.MatchFaces(begin, end); },
        [&](int32_t end) {
            // Ranges come here in order: this one began where the last ended.
            const int32_t begin = std::exchange(doneUpTo, end);
            if (settled == nullptr || end == faces)
                return;
            if (!follow) {
                settled->Settled(end);
                return;
            }
            const PolyFaceMatch* matched = match.m_faces.GetData();
            if (open == begin) {
                while (open < end && matched[open].pairing != kPairingNone)
                    ++open;
                if (open > 0)
                    settled->Settled(open);
            }
        });
    if (!whole)
        return false;
    // The last faces only once the match is whole: a failure there must stop the save
    // before the output takes its place.
    if (!steps.Finish())
        return false;
    return !follow || follow();
}

class CPreserveRun {
public:
    CPreserveRun(const PreserveJob& job, CProgressRelay& relay, PreserveOutcome& outcome)
        : m_job(job)
        , m_relay(relay)
        , m_outcome(outcome)
    {
    }

    // Fills m_outcome.end, but lets raised failures through.
    void Run();

private:
    CStageMeter Meter(ConversionStage stage) { return CStageMeter(m_relay, stage); }
    PolyRead ReadSculpt();
    // The pipeline's matching: the indexes, the search, then the faces in order.
    bool PrepareAndMatch(CMatchProgress& progress);
    // For a UV file that is to be read again: read and match, one after the other; false,
    // with the outcome set, when it did not come to that.
    bool ReadAndMatchAgain();
    // Writes the output in step with `match`; false when it could not be created or the
    // save was stopped.
    bool Save(const PipelineMatch& match);
    // What runs after the position match: nothing, or following the mesh (false when it
    // was asked to stop).
    std::function<bool()> Follow();
    // The match stage's meter of the position match: all of it, or its first share when the
    // mesh is followed after it.
    CStageMeter MatchMeter();
    // Whether the given tolerance suits the sculpt's faces; failed as kRefused when not.
    bool ToleranceFits();
    // Failed as kNothingMatched.
    void FailedForNothingMatched();
    void Written();
    // kFailed for a read that did not succeed, or kCancelled.
    void NotRead(
        PolyRead result, ConversionFile file, const std::string& path, const PolyReadError& error);
    void Failed(ConversionEnd end, std::string message);
    // "PATH: cannot be written", with the system's reason where it gave one.
    void CannotBeWritten(ConversionFile file, const std::string& path, std::string reason);
    void Cancelled();

    const PreserveJob& m_job;
    CProgressRelay& m_relay;
    PreserveOutcome& m_outcome;
    CPolyMesh& m_sculpt = m_outcome.sculpt;
    CPolyMesh& m_uv = m_outcome.uv;
    PolyReadError m_uvError;
    // Set only once the read came to an end without raising.
    std::optional<PolyRead> m_uvRead;
    // Set when the matching went through and gave no face UVs: the save was stopped then.
    bool m_nothingMatched = false;
};

PolyRead CPreserveRun::ReadSculpt()
{
    PolyReadOptions options;
    options.keepTexture = false;
    options.meter = Meter(ConversionStage::kReadSculpt);
    PolyReadError error;
    const PolyRead result = ReadPolyObjFile(m_job.sculptPath, m_sculpt, options, error);
    if (result != PolyRead::kRead && result != PolyRead::kCannotOpen)
        NotRead(result, ConversionFile::kSculpt, m_job.sculptPath, error);
    return result;
}

void CPreserveRun::Run()
{
    // An output or report whose folder is missing fails before the reads that would be lost.
    for (const auto& [file, path] : { std::pair { ConversionFile::kOutput, &m_job.outPath },
             std::pair { ConversionFile::kReport, &m_job.reportPath } }) {
        if (std::string reason = path->empty() ? std::string() : AfxMissingSaveFolder(*path);
            !reason.empty())
            return CannotBeWritten(file, *path, std::move(reason));
    }
    PolyReadOptions uvOptions;
    uvOptions.meter = Meter(ConversionStage::kReadUv);
    // Only its texture lines are read again.
    uvOptions.sumFile = false;
    CPolyObjLoad uvLoad(m_uv, uvOptions);
    {
        CSideTask uvReader([&] {
            uvLoad.LoadFile(m_job.uvPath);
            m_uvRead = uvLoad.Result(m_uvError);
        });
        PolyRead sculptRead = ReadSculpt();
        if (sculptRead == PolyRead::kCannotOpen) {
            uvReader.Join();
            sculptRead = ReadSculpt();
            if (sculptRead == PolyRead::kCannotOpen)
                NotRead(sculptRead, ConversionFile::kSculpt, m_job.sculptPath, {});
        }
        if (sculptRead != PolyRead::kRead)
            return;
        m_relay.Report(ConversionStage::kReadSculpt, 1.0);
        uvLoad.Help();
        // A fault on the second core is not passed on: the file is then read again.
        uvReader.Join();
    }
    if (m_relay.Cancelled())
        return Cancelled();
    if (m_job.toleranceGiven && !ToleranceFits())
        return;
    bool saved = false;
    if (!m_uvRead || *m_uvRead == PolyRead::kCannotOpen) {
        if (!ReadAndMatchAgain())
            return;
        saved = Save([](CMatchProgress&) { return true; });
    } else if (*m_uvRead != PolyRead::kRead) {
        return NotRead(*m_uvRead, ConversionFile::kUv, m_job.uvPath, m_uvError);
    } else {
        m_relay.Report(ConversionStage::kReadUv, 1.0);
        saved = Save([this](CMatchProgress& progress) { return PrepareAndMatch(progress); });
    }
    if (!saved) {
        if (m_relay.Cancelled())
            return Cancelled();
        if (m_nothingMatched)
            return FailedForNothingMatched();
        return CannotBeWritten(ConversionFile::kOutput, m_job.outPath, AfxSaveRefusal());
    }
    // The output is in place: too late to stop.
    if (!m_job.reportPath.empty()
        && !SavePreserveReport(m_job.reportPath, m_sculpt, m_uv, m_outcome.match,
            m_job.topology ? &m_outcome.topology : nullptr))
        return CannotBeWritten(ConversionFile::kReport, m_job.reportPath, AfxSaveRefusal());
    Written();
}

bool CPreserveRun::PrepareAndMatch(CMatchProgress& progress)
{
    const std::unique_ptr<CPolyFaceMatching> matching = CPolyFaceMatching::Prepare(
        m_sculpt, m_uv, m_job.tolerance, m_outcome.match, MatchMeter());
    if (matching == nullptr
        || !MatchInChunks(*matching, m_outcome.match, m_sculpt.FaceCount(), &progress, Follow()))
        return false;
    // Nothing is written then: the save stops before its first face.
    m_nothingMatched = NothingMatched(m_outcome.match, m_sculpt.FaceCount());
    return !m_nothingMatched;
}

bool CPreserveRun::ReadAndMatchAgain()
{
    m_relay.Restart(ConversionStage::kReadUv);
    PolyReadOptions options;
    options.meter = Meter(ConversionStage::kReadUv);
    options.sumFile = false;
    const PolyRead result = ReadPolyObjFile(m_job.uvPath, m_uv, options, m_uvError);
    if (result != PolyRead::kRead) {
        NotRead(result, ConversionFile::kUv, m_job.uvPath, m_uvError);
        return false;
    }
    m_relay.Report(ConversionStage::kReadUv, 1.0);
    const std::unique_ptr<CPolyFaceMatching> matching = CPolyFaceMatching::Prepare(
        m_sculpt, m_uv, m_job.tolerance, m_outcome.match, MatchMeter());
    if (matching == nullptr
        || !MatchInChunks(*matching, m_outcome.match, m_sculpt.FaceCount(), nullptr, Follow())) {
        Cancelled();
        return false;
    }
    if (NothingMatched(m_outcome.match, m_sculpt.FaceCount())) {
        FailedForNothingMatched();
        return false;
    }
    return true;
}

std::function<bool()> CPreserveRun::Follow()
{
    if (!m_job.topology)
        return {};
    return [this] {
        return FollowMesh(m_sculpt, m_uv, m_job.tolerance, m_outcome.match, m_outcome.topology,
            Meter(ConversionStage::kMatch).Span(kFollowShare, 1.0));
    };
}

CStageMeter CPreserveRun::MatchMeter()
{
    const CStageMeter meter = Meter(ConversionStage::kMatch);
    return m_job.topology ? meter.Span(0.0, kFollowShare) : meter;
}

bool CPreserveRun::Save(const PipelineMatch& match)
{
    // The stage ends only once the output (and the report) are in place.
    const CStageMeter meter = Meter(ConversionStage::kWrite).Span(0.0, 0.99);
    CPreservedObjSave save;
    if (!save.Open(
            m_job.sculptPath, m_job.uvPath, m_sculpt, m_uv, m_outcome.match, m_job.outPath, meter))
        return false;
    CPreservedObjWriter& writer = save.Writer();
    writer.MarkUnmatched(m_job.markUnmatched);
    const int32_t faces = m_sculpt.FaceCount();
    // The last faces are written once the match is whole; with no faces, the rest of the
    // file is all there is.
    return RunFacePipeline(
               faces, match, [&] { return writer.WriteHead(); },
               [&](int32_t, int32_t end) { return writer.WriteFacesBelow(end); })
        && writer.WriteFacesBelow(faces) && writer.Finish() && save.Commit();
}

bool CPreserveRun::ToleranceFits()
{
    const double edge = TypicalEdge(m_sculpt);
    if (ToleranceFitsEdges(m_job.tolerance, edge))
        return true;
    // A tenth of the edge, which rounding to two digits keeps well below a quarter.
    std::string reason = m_job.sculptPath + ": a tolerance of " + DistanceText(m_job.tolerance)
        + " is too large for this sculpt: its typical edge (the median of its faces' "
          "shortest edges or diagonals) is "
        + DistanceText(edge, 3)
        + ", and above a quarter of that faces fit their neighbours as well as themselves. A "
          "tolerance of "
        + DistanceText(edge / 10.0, 2) + " would work.";
    std::string message = reason;
    Failed(FailedEnd(FailureKind::kRefused, ConversionFile::kSculpt, 0, std::move(reason)),
        std::move(message));
    return false;
}

void CPreserveRun::FailedForNothingMatched()
{
    const std::string advice = m_job.topology
        ? " Following the mesh found none either: the two files do not seem to be of one "
          "model."
        : " If the sculpt was moved, scaled or turned since its UV work, follow the mesh "
          "(--topology) rather than the positions; else check that both files are of one "
          "model.";
    const int32_t ambiguous = m_outcome.match.m_ambiguous;
    std::string reason = ambiguous > 0
        ? "no face of the sculpt took UVs from " + m_job.uvPath
            + " (ambiguous faces: " + std::to_string(ambiguous)
            + "; each lies on a UV face in ways that give a corner different UVs), so nothing "
              "was written."
            + advice
        : "no face of the sculpt lies on a face of " + m_job.uvPath + " within the tolerance ("
            + DistanceText(m_job.tolerance) + "), so nothing was written." + advice;
    std::string message = m_job.sculptPath + ": " + reason;
    Failed(FailedEnd(FailureKind::kNothingMatched, ConversionFile::kSculpt, 0, std::move(reason)),
        std::move(message));
}

void CPreserveRun::Written()
{
    const CPolyMatch& match = m_outcome.match;
    const PolyFaceMatch* faces = match.m_faces.GetData();
    const int32_t faceCount = match.m_faces.GetCount();
    m_outcome.unmatchedFaces.SetSizeForOverwrite(faceCount - match.m_matched);
    m_outcome.ambiguousFaces.SetSizeForOverwrite(match.m_ambiguous);
    int32_t* unmatched = m_outcome.unmatchedFaces.GetData();
    int32_t* ambiguous = m_outcome.ambiguousFaces.GetData();
    for (int32_t f = 0; f < faceCount; ++f) {
        if (!TakesUvs(faces[f]))
            *unmatched++ = f;
        if (faces[f].pairing == kPairingAmbiguous)
            *ambiguous++ = f;
    }
    m_relay.Complete();
    m_outcome.end.status = ConversionStatus::kWritten;
}

void CPreserveRun::NotRead(
    PolyRead result, ConversionFile file, const std::string& path, const PolyReadError& error)
{
    switch (result) {
    case PolyRead::kRead:
        break;
    case PolyRead::kStopped:
        Cancelled();
        break;
    case PolyRead::kCannotOpen: {
        std::string reason = AfxOpenRefusal(path);
        std::string message = WithReason(path + ": cannot be opened", reason);
        Failed(FailedEnd(FailureKind::kLoadFailed, file, 0, std::move(reason)), std::move(message));
        break;
    }
    case PolyRead::kBadInput:
        Failed(FailedEnd(FailureKind::kBadInput, file, error.line, error.message),
            error.line == 0 ? path + ": " + error.message
                            : path + ":" + std::to_string(error.line) + ": " + error.message);
        break;
    }
}

void CPreserveRun::CannotBeWritten(ConversionFile file, const std::string& path, std::string reason)
{
    std::string message = WithReason(path + ": cannot be written", reason);
    Failed(FailedEnd(FailureKind::kSaveFailed, file, 0, std::move(reason)), std::move(message));
}

void CPreserveRun::Failed(ConversionEnd end, std::string message)
{
    m_outcome.end = std::move(end);
    m_outcome.end.message = std::move(message);
}

void CPreserveRun::Cancelled()
{
    m_outcome.end.status = ConversionStatus::kCancelled;
    m_outcome.end.message.clear();
}

void Forget(PreserveOutcome& outcome)
{
    outcome.sculpt.Clear();
    outcome.uv.Clear();
    outcome.match.Clear();
    outcome.unmatchedFaces.RemoveAll();
    outcome.ambiguousFaces.RemoveAll();
    outcome.topology.Clear();
}

} // namespace

void RunPreserveConversion(
    const PreserveJob& job, const ConversionControl& control, PreserveOutcome& outcome)
{
    Forget(outcome);
    outcome.end = {};
    CProgressRelay relay(control);
    try {
        CPreserveRun(job, relay, outcome).Run();
    } catch (...) {
        outcome.end = RaisedEnd();
    }
    if (outcome.end.status != ConversionStatus::kWritten)
        Forget(outcome);
}
