#include "topology/follow_mesh.h"

#include "framework/chunk_pool.h"
#include "framework/side_task.h"
#include "framework/thread_count.h"
#include "preserve/face_matcher.h"
#include "topology/similarity.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

// The match under a transform while the output is written: beside the writer, a few cores
// keep ahead of it.
constexpr int kMatchThreads = 3;

// Faces [0, open) are final: paired or ambiguous; returns the first face from `open` on
// that is neither.
int32_t FirstOpen(const CPolyMatch& match, int32_t open, int32_t end)
{
    const PolyFaceMatch* faces = match.m_faces.GetData();
    while (open < end && faces[open].pairing != kPairingNone)
        ++open;
    return open;
}

// Faces the position match left open take what they have under `transform` (paired or
// ambiguous); returns how many it paired, or -1 when the meter asked to stop. With
// `settled`, the faces are matched in order, chunk by chunk, and `settled` hears how many
// leading faces are final (neither the walk nor anything else changes a face that is paired
// or ambiguous), so that the output is written meanwhile; never all of them, since what
// is found at the end may still stop the save.
int32_t MatchUnderTransform(const CPolyMesh& sculpt, CPolyMesh& uv, double tolerance,
    const SimilarityTransform& transform, CPolyMatch& match, FaceSource* sources,
    const CStageMeter& meter, CMatchProgress* settled)
{
    const int32_t vertices = uv.m_positions.GetCount();
    CArray<ObjPoint> kept;
    kept.SetSizeForOverwrite(vertices);
    ObjPoint* points = uv.m_positions.GetData();
    if (vertices > 0)
        std::memcpy(kept.GetData(), points, sizeof(ObjPoint) * static_cast<std::size_t>(vertices));
    for (int32_t v = 0; v < vertices; ++v)
        points[v] = transform.Apply(points[v]);
    CPolyMatch moved;
    bool stopped = false;
    PolyFaceMatch* faces = match.m_faces.GetData();
    int32_t paired = 0;
    // Takes what faces [begin, end) have under the transform.
    const auto take = [&](int32_t begin, int32_t end) {
        const PolyFaceMatch* under = moved.m_faces.GetData();
        for (int32_t f = begin; f < end; ++f) {
            if (faces[f].pairing != kPairingNone || under[f].pairing == kPairingNone)
                continue;
            faces[f] = under[f];
            if (under[f].pairing >= 0) {
                sources[f] = FaceSource::kTransform;
                ++paired;
            }
        }
    };
    try {
        // As the conversion matches by position: the UV file's indexes and the search, then
        // half the faces on each of two cores.
        const std::unique_ptr<CPolyFaceMatching> steps
            = CPolyFaceMatching::Prepare(sculpt, uv, tolerance, moved, meter);
        stopped = steps == nullptr;
        const int32_t faceCount = sculpt.FaceCount();
        const int32_t half = faceCount / 2;
        if (!stopped && settled == nullptr) {
            bool secondDone = false;
            CSideTask second([&] { secondDone = steps->MatchFaces(half, faceCount); });
            const bool firstDone = steps->MatchFaces(0, half);
            second.Join();
            second.Rethrow();
            stopped = !firstDone || !secondDone || !steps->Finish();
            if (!stopped)
                take(0, faceCount);
        } else if (!stopped) {
            // As the position match's chunks: the writer seldom waits, and a request to
            // stop is soon seen. Chunks are begun in order on a few cores; each one done
            // takes its faces, and the run of chunks done from the start is told.
            constexpr int32_t kChunk = 1 << 14;
            const int32_t chunks = (faceCount + kChunk - 1) / kChunk;
            CArray<uint8_t> doneChunks;
            doneChunks.SetSize(chunks);
            uint8_t* done = doneChunks.GetData();
            std::mutex lock;
            std::atomic<bool> halted { false };
            int32_t leading = 0;
            int32_t open = 0;
            CChunkPool pool(std::min(ThreadCount(), kMatchThreads));
            pool.Run(chunks, [&](int chunk) {
                const int32_t begin = chunk * kChunk;
                const int32_t end = faceCount - begin > kChunk ? begin + kChunk : faceCount;
                if (halted.load(std::memory_order_relaxed))
                    return;
                if (!steps->MatchFaces(begin, end)) {
                    halted.store(true, std::memory_order_relaxed);
                    return;
                }
                const std::lock_guard<std::mutex> guard(lock);
                take(begin, end);
                done[chunk] = 1;
                while (leading < chunks && done[leading] != 0)
                    ++leading;
                const int32_t ready = std::min(leading * kChunk, faceCount);
                if (open < ready && ready < faceCount) {
                    open = FirstOpen(match, open, ready);
                    if (open > 0)
                        settled->Settled(open);
                }
            });
            stopped = halted.load() || !steps->Finish();
        }
    } catch (...) {
        std::memcpy(points, kept.GetData(), sizeof(ObjPoint) * static_cast<std::size_t>(vertices));
        throw;
    }
    if (vertices > 0)
        std::memcpy(points, kept.GetData(), sizeof(ObjPoint) * static_cast<std::size_t>(vertices));
    if (stopped)
        return -1;
    return paired;
}

} // namespace

bool FewMatchedByPosition(int32_t matched, int32_t faces)
{
    return static_cast<int64_t>(matched) * 2 < faces;
}

bool FollowMesh(const CPolyMesh& sculpt, CPolyMesh& uv, double tolerance, CPolyMatch& match,
    TopologyOutcome& outcome, const CStageMeter& meter, CMatchProgress* settled)
{
    const int32_t faces = sculpt.FaceCount();
    assert(match.m_faces.GetCount() == faces);
    outcome.Clear();
    outcome.followed = true;
    outcome.sources.SetSize(faces);
    FaceSource* sources = outcome.sources.GetData();
    const PolyFaceMatch* matched = match.m_faces.GetData();
    for (int32_t f = 0; f < faces; ++f)
        sources[f] = matched[f].pairing >= 0 ? FaceSource::kPosition : FaceSource::kNone;
    // The transform's search and the match under it take the first half of the meter.
    double walkFrom = 0.0;
    if (FewMatchedByPosition(match.m_matched, faces)) {
        walkFrom = 0.5;
        SimilarityTransform transform;
        const bool ok = FindSimilarity(sculpt, uv, tolerance, transform);
        if (ok) {
            if (!meter.Report(0.1))
                return false;
            const int32_t paired = MatchUnderTransform(
                sculpt, uv, tolerance, transform, match, sources, meter.Span(0.1, 0.5), settled);
            if (paired < 0)
                return false;
            if (paired > 0) {
                outcome.transformFound = true;
                outcome.transform = transform;
            }
        }
        if (!meter.Report(0.5))
            return false;
    }
    if (!WalkMesh(sculpt, uv, match, outcome.sources, meter.Span(walkFrom, 1.0)))
        return false;
    for (int32_t f = 0; f < faces; ++f) {
        outcome.byPosition += sources[f] == FaceSource::kPosition ? 1 : 0;
        outcome.byTransform += sources[f] == FaceSource::kTransform ? 1 : 0;
        outcome.byMesh += sources[f] == FaceSource::kMesh ? 1 : 0;
    }
    return true;
}
