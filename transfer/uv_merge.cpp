#include "transfer/uv_merge.h"

#include "common/pooled_chunks.h"
#include "framework/prefetch.h"
#include "transfer/face_candidates.h"
#include "transfer/first_holding_face.h"
#include "transfer/vertex_distance.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

bool FacesCoincide(
    const ObjQuad& a, const ObjQuad& b, const CArray<ObjVec3>& positions, float tolerance)
{
    const double limit = static_cast<double>(tolerance);
    for (int k = 0; k < 4; ++k) {
        bool found = false;
        // All four look-ups happen before the decision, so an out-of-range corner of b
        // raises even when an earlier corner was already close enough.
        for (int m = 0; m < 4; ++m) {
            const ObjVec3& p = positions[a.Vertex(k)];
            const ObjVec3& q = positions[b.Vertex(m)];
            if (VertexDistance(p, q) < limit)
                found = true;
        }
        if (!found)
            return false;
    }
    return true;
}

void CopyCornerUVs(ObjQuad& out, const ObjQuad& a, const ObjQuad& b)
{
    for (int k = 0; k < 4; ++k) {
        const int32_t v = a.Vertex(k);
        for (int m = 0; m < 4; ++m) {
            if (b.Vertex(m) == v) {
                out.Vertex(k) = v;
                out.Tex(k) = b.Tex(m);
                break;
            }
        }
    }
}

namespace {

template <class T> void AppendAll(CArray<T>& to, const CArray<T>& from)
{
    // Room for all of them at once: growing by the array's step rule would copy a
    // million-face array about a thousand times.
    const int64_t wanted = static_cast<int64_t>(to.GetCount()) + from.GetCount();
    to.Reserve(
        static_cast<int32_t>(std::min<int64_t>(wanted, std::numeric_limits<int32_t>::max())));
    for (int32_t n = 0; n < from.GetCount(); ++n)
        to.Add(from[n]);
}

bool IndexInRange(int32_t index, int32_t count)
{
    return index >= 0 && index < count;
}

// The first face that the double loop's test cannot get through without an out-of-range
// look-up once it is tested at all: all four of its corners are looked up for the sculpt
// face's first corner. Faces from here on are never reached by a sculpt face that is not
// already settled.
int32_t FirstFaceWithBadIndex(
    const ObjQuad* faces, int32_t faceCount, int32_t vertexCount, CChunkPool* pool)
{
    std::atomic<int32_t> firstBad { faceCount };
    PooledChunks(pool, faceCount, {}, [&](int32_t first, int32_t last) {
        if (first > firstBad.load(std::memory_order_relaxed))
            return;
        for (int32_t j = first; j < last; ++j) {
            for (int corner = 0; corner < 4; ++corner) {
                if (!IndexInRange(faces[j].Vertex(corner), vertexCount)) {
                    int32_t known = firstBad.load(std::memory_order_relaxed);
                    while (j < known && !firstBad.compare_exchange_weak(known, j)) { }
                    return;
                }
            }
        }
    });
    return firstBad.load();
}

// Runs the test the double loop runs at the point where it raises, so that the failure is
// the checked access's own. The test cannot return here; the throw only keeps the
// function honest about never returning.
[[noreturn]] void RaiseAsTheTestDoes(
    const ObjQuad& a, const ObjQuad& b, const CArray<ObjVec3>& positions, float tolerance)
{
    (void)FacesCoincide(a, b, positions, tolerance);
    AfxThrowInvalidArgException();
}

// VertexDistance(p, q) < limit, decided without the square root when the squared
// distance is far from the limit's square on either side (by a factor of 4, beyond any
// rounding); NaN fails every comparison and falls through to the exact test.
class CDistanceTest {
public:
    explicit CDistanceTest(double limit)
        : m_limit(limit)
        , m_surelyNear(limit > 0.0 ? 0.25 * limit * limit : -1.0)
        , m_surelyFar(limit > 0.0 ? 4.0 * limit * limit : 0.0)
        , m_positive(limit > 0.0)
    {
    }

    // Within(p, p): the distance is 0 for a finite position and NaN otherwise.
    bool WithinItself(const ObjVec3& p) const
    {
        return m_positive && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    }

    bool Within(const ObjVec3& p, const ObjVec3& q) const
    {
        const double squared = SquaredDistance(p, q);
        if (squared > m_surelyFar)
            return false;
        if (squared < m_surelyNear)
            return true;
        return std::sqrt(squared) < m_limit;
    }

private:
    double m_limit;
    double m_surelyNear;
    double m_surelyFar;
    bool m_positive;
};

enum class TestResult { kDiffer, kCoincide, kRaises };

// Sculpt faces per chunk of the search: a millisecond or two of work, so that a request
// to stop is soon seen and the chunks spread evenly over the threads.
constexpr int32_t kSearchChunk = 1 << 14;
// A first corner with no more candidates than this is searched from at once; past it, the
// other corners are looked at too and the shortest list is walked.
constexpr int32_t kShortList = 8;
// Candidates that failed before a face whose corners each stand on one spot is set aside
// for FindFirstHoldingFaces, which answers all such faces in one pass.
constexpr int32_t kScanLimit = 32;

// FacesCoincide for a UV-source face whose vertex indices are all in range, reading the
// positions unchecked. Its only possible failure is then a sculpt corner out of range,
// reported where FacesCoincide would look it up; the caller reruns the real test there to
// raise. Stopping the search for a corner's partner at the first hit changes nothing,
// since the remaining look-ups of b could not fail.
// Inlined into the matching loop, where nearly all the time of the matching goes.
[[gnu::always_inline]] inline TestResult TestCandidate(const ObjQuad& a, const ObjQuad& b,
    const ObjVec3* positions, int32_t positionCount, const CDistanceTest& test)
{
    for (int k = 0; k < 4; ++k) {
        const int32_t v = a.Vertex(k);
        if (!IndexInRange(v, positionCount))
            return TestResult::kRaises;
        const ObjVec3& p = positions[v];
        // Coinciding faces mostly share their vertex numbers: a corner of b on the very
        // same vertex answers without any distance.
        const bool shared
            = b.Vertex(0) == v || b.Vertex(1) == v || b.Vertex(2) == v || b.Vertex(3) == v;
        bool found = shared && test.WithinItself(p);
        for (int m = 0; m < 4 && !found; ++m)
            found = test.Within(p, positions[b.Vertex(m)]);
        if (!found)
            return TestResult::kDiffer;
    }
    return TestResult::kCoincide;
}

// Where the double loop stops for one sculpt face: at `uvFace` taking its texture indices
// (partner) or raising there (raises), or not at all (none: the loop runs on to the first
// UV-source face with a bad index, or off the end). setAside: not yet known.
enum class Stop { kPartner, kRaises, kNone, kSetAside };

struct Decision {
    Stop stop;
    int32_t uvFace;
};

// How many leading corners of a sculpt face (whose corner 0 is in range) the double loop
// can look up before one is out of range.
int CornersInRange(const ObjQuad& a, int32_t positionCount)
{
    int corners = 1;
    while (corners < 4 && IndexInRange(a.Vertex(corners), positionCount))
        ++corners;
    return corners;
}

class CFaceSearch {
public:
    CFaceSearch(const CFaceCandidates& candidates, const ObjQuad* uvFaces, const ObjVec3* positions,
        int32_t positionCount, const CDistanceTest& test)
        : m_candidates(candidates)
        , m_uvFaces(uvFaces)
        , m_positions(positions)
        , m_positionCount(positionCount)
        , m_test(test)
    {
    }

    // For a sculpt face with corner 0 in range. With c = CornersInRange(a), a UV-source
    // face (below the first with a bad index) stops the double loop exactly when each of
    // a's corners 0 .. c - 1 has a corner of it within the tolerance: it coincides (c = 4)
    // or the test raises at corner c. Every corner's candidates hold all such faces, so
    // the shortest list, walked in increasing order, finds the first.
    Decision Search(const ObjQuad& a)
    {
        Decision decision = { Stop::kNone, -1 };
        CFaceCandidates::Near best = m_candidates.Look(a.Vertex(0), 0, m_walk);
        // Most faces: corner 0 stands alone on a handful of faces.
        if (best.key >= 0 && best.count <= kShortList) {
            const int32_t* end = m_candidates.End(best.key);
            for (const int32_t* j = m_candidates.Begin(best.key); j != end; ++j) {
                if (Stops(a, *j, decision))
                    break;
            }
            return decision;
        }
        return SearchAllCorners(a, best);
    }

    // The spots of a face that Search set aside, for FindFirstHoldingFaces.
    KeySet Keys(const ObjQuad& a) const
    {
        KeySet set = { { -1, -1, -1, -1 } };
        int32_t* keys = set.keys;
        int count = 0;
        for (int k = 0, corners = CornersInRange(a, m_positionCount); k < corners; ++k) {
            // Into its place among the keys so far, once.
            const int32_t key = m_candidates.KeyOf(a.Vertex(k));
            int at = 0;
            while (at < count && keys[at] < key)
                ++at;
            if (at < count && keys[at] == key)
                continue;
            for (int m = count; m > at; --m)
                keys[m] = keys[m - 1];
            keys[at] = key;
            ++count;
        }
        return set;
    }

    // Search's decision for a face it set aside, from the first face holding its keys.
    Decision Settle(const ObjQuad& a, int32_t firstHolding) const
    {
        if (firstHolding < 0)
            return { Stop::kNone, -1 };
        return { CornersInRange(a, m_positionCount) == 4 ? Stop::kPartner : Stop::kRaises,
            firstHolding };
    }

private:
    // Search past corner 0's short list, apart so that the common path stays small.
    [[gnu::noinline]] Decision SearchAllCorners(const ObjQuad& a, CFaceCandidates::Near best)
    {
        Decision decision = { Stop::kNone, -1 };
        const int corners = CornersInRange(a, m_positionCount);
        int bestCorner = 0;
        bool onSpots = best.key >= 0;
        for (int k = 1; k < corners && best.count > 0; ++k) {
            const CFaceCandidates::Near near = m_candidates.Look(a.Vertex(k), k, m_walk);
            onSpots = onSpots && near.key >= 0;
            if (near.count < best.count) {
                best = near;
                bestCorner = k;
            }
        }
        if (best.count == 0)
            return decision;
        // Faces whose corners each stand on one spot can be answered by the sweep, so
        // their walk is cut short; others walk to the end.
        const int32_t limit = onSpots ? kScanLimit : INT32_MAX;
        int32_t failed = 0;
        auto tried = [&](int32_t j) {
            if (Stops(a, j, decision))
                return true;
            if (++failed > limit) {
                decision = { Stop::kSetAside, -1 };
                return true;
            }
            return false;
        };
        if (best.key >= 0) {
            const int32_t* end = m_candidates.End(best.key);
            for (const int32_t* j = m_candidates.Begin(best.key); j != end && !tried(*j); ++j) { }
        } else {
            m_candidates.StartUnion(bestCorner, m_walk);
            int32_t j = 0;
            while (CFaceCandidates::NextInUnion(m_walk, j) && !tried(j)) { }
        }
        return decision;
    }

    // Whether UV-source face j stops the double loop for a, and how (into `decision`).
    bool Stops(const ObjQuad& a, int32_t j, Decision& decision) const
    {
        switch (TestCandidate(a, m_uvFaces[j], m_positions, m_positionCount, m_test)) {
        case TestResult::kCoincide:
            decision = { Stop::kPartner, j };
            return true;
        case TestResult::kRaises:
            decision = { Stop::kRaises, j };
            return true;
        case TestResult::kDiffer:
            break;
        }
        return false;
    }

    const CFaceCandidates& m_candidates;
    CFaceCandidates::CWalk m_walk;
    const ObjQuad* m_uvFaces;
    const ObjVec3* m_positions;
    int32_t m_positionCount;
    const CDistanceTest& m_test;
};

// Which chunks of the search are done, for a caller that follows the matching: faces are
// settled up to the first chunk not done, or done with faces set aside or a face that
// raises (what comes after those is decided only at the end).
class CSettledChunks {
public:
    CSettledChunks(CMatchProgress* progress, std::size_t chunks, int32_t chunkFaces, int32_t faces)
        : m_progress(progress)
        , m_done(progress != nullptr ? chunks : 0, kOpen)
        , m_chunkFaces(chunkFaces)
        , m_faces(faces)
    {
    }

    // Chunk `chunk` is searched; `whole`: every face of it has its partner for good.
    void Done(int32_t chunk, bool whole)
    {
        int32_t settledFaces = -1;
        {
            const std::lock_guard<std::mutex> hold(m_lock);
            m_done[static_cast<std::size_t>(chunk)] = whole ? kWhole : kBlocked;
            const std::size_t before = m_settled;
            while (m_settled < m_done.size() && m_done[m_settled] == kWhole)
                ++m_settled;
            if (m_settled > before) {
                const int64_t faces = static_cast<int64_t>(m_settled) * m_chunkFaces;
                settledFaces = faces < m_faces ? static_cast<int32_t>(faces) : m_faces;
            }
        }
        if (settledFaces > 0)
            m_progress->Settled(settledFaces);
    }

private:
    enum : uint8_t { kOpen, kWhole, kBlocked };

    CMatchProgress* m_progress;
    std::mutex m_lock;
    std::vector<uint8_t> m_done;
    std::size_t m_settled = 0;
    int32_t m_chunkFaces;
    int32_t m_faces;
};

} // namespace

// The double loop tests, for sculpt face i, UV-source faces j = 0, 1, ... and stops at the
// first test that returns true or raises. With a = sculpt face i and b = UV face j, that
// test (FacesCoincide):
//   - raises at once when a's corner 0 is out of range, or when any corner of b is
//     (all four of b's corners are looked up for a's corner 0);
//   - otherwise returns false at once unless some corner of b lies within the tolerance
//     of a's corner 0;
//   - otherwise behaves as FacesCoincide does (raising on a later out-of-range corner of
//     a only once the earlier corners found partners).
// So, below the first UV face with a bad index (firstBad), only the faces that CFaceSearch
// finds can stop the loop, and the first of them is where it stops. If none does, the loop
// reaches firstBad and raises there, or runs out of faces. Faces above firstBad are never
// reached. Faces set aside are decided after the others, before anything is raised: the
// outcome is the double loop's, only found in another order.
int32_t MatchFaces(const CArray<ObjVec3>& positions, const CArray<ObjQuad>& sculptFaceList,
    const CArray<ObjQuad>& uvFaceList, CArray<int32_t>& partnerList, float tolerance,
    CChunkPool* pool, const CStageMeter& meter, CMatchProgress* progress)
{
    const int32_t faceCount = sculptFaceList.GetCount();
    const int32_t uvFaceCount = uvFaceList.GetCount();
    partnerList.SetSizeForOverwrite(faceCount);
    int32_t* partner = partnerList.GetData();
    // Every partner is valid from here on, whatever raises on the way (a caller applies
    // the ones settled before a failure).
    PooledChunks(pool, faceCount, {},
        [partner](int32_t first, int32_t last) { std::fill(partner + first, partner + last, -1); });
    if (faceCount == 0 || uvFaceCount == 0)
        return meter.Report(1.0) ? 0 : -1;

    const int32_t positionCount = positions.GetCount();
    const ObjVec3* position = positions.GetData();
    const ObjQuad* sculptFaces = sculptFaceList.GetData();
    const ObjQuad* uvFaces = uvFaceList.GetData();
    // The pass below takes tens of milliseconds on one thread at 4M faces, before the
    // index build first reports: a request to stop is looked for after it.
    if (meter.Stopped())
        return -1;
    const int32_t firstBad = FirstFaceWithBadIndex(uvFaces, uvFaceCount, positionCount, pool);
    if (meter.Stopped())
        return -1;

    CFaceCandidates candidates;
    if (!candidates.Build(
            position, positionCount, uvFaces, firstBad, tolerance, meter.Span(0.0, 0.5), pool))
        return -1;

    const CDistanceTest test(static_cast<double>(tolerance));
    // Where a decision's failure lies, or -1 when it is none.
    auto failureOf = [&](const Decision& d) {
        if (d.stop == Stop::kRaises)
            return d.uvFace;
        return d.stop == Stop::kNone && firstBad < uvFaceCount ? firstBad : -1;
    };
    // The sculpt faces are searched in chunks, each on whichever thread takes it, each
    // with a search of its own over the one index. A chunk stops at its first face that
    // raises; the double loop stops at the first of those over all chunks, so what the
    // chunks after it decided is undone below.
    struct ChunkOutcome {
        int32_t matched = 0;
        // The face the loop raises at (faceCount: none) and the UV-source face it raises
        // against.
        int32_t raisingFace = 0;
        int32_t raisingWith = -1;
        CArray<int32_t> setAside;
    };
    const int32_t chunkFaces = kSearchChunk;
    const auto chunks
        = static_cast<std::size_t>((int64_t { faceCount } + chunkFaces - 1) / chunkFaces);
    std::vector<ChunkOutcome> outcomes(chunks);
    CSettledChunks settled(progress, chunks, chunkFaces, faceCount);
    // The lowest face known to raise: chunks wholly past it need not be searched.
    std::atomic<int32_t> firstRaising { faceCount };
    const CStageMeter searchMeter = meter.Span(0.5, 1.0);
    const bool searched = PooledChunks(
        pool, faceCount, searchMeter,
        [&](int32_t first, int32_t last) {
            ChunkOutcome& outcome = outcomes[static_cast<std::size_t>(first / chunkFaces)];
            outcome.raisingFace = faceCount;
            if (first > firstRaising.load(std::memory_order_relaxed))
                return;
            CFaceSearch search(candidates, uvFaces, position, positionCount, test);
            for (int32_t i = first; i < last; ++i) {
                // UV-source faces come in another order, so each face's candidates sit
                // somewhere random in memory; asking for them a few faces ahead lets those
                // loads overlap.
                if (i + kLookAhead < last)
                    candidates.Prefetch(sculptFaces[i + kLookAhead].Vertex(0));
                const ObjQuad& a = sculptFaces[i];
                const Decision d = IndexInRange(a.Vertex(0), positionCount)
                    ? search.Search(a)
                    : Decision { Stop::kRaises, 0 };
                if (d.stop == Stop::kPartner) {
                    partner[i] = d.uvFace;
                    ++outcome.matched;
                } else if (d.stop == Stop::kSetAside) {
                    outcome.setAside.Add(i);
                } else if (failureOf(d) >= 0) {
                    outcome.raisingFace = i;
                    outcome.raisingWith = failureOf(d);
                    int32_t known = firstRaising.load(std::memory_order_relaxed);
                    while (i < known && !firstRaising.compare_exchange_weak(known, i)) { }
                    break;
                }
            }
            if (progress != nullptr)
                settled.Done(first / chunkFaces,
                    outcome.setAside.GetCount() == 0 && outcome.raisingFace == faceCount);
        },
        chunkFaces);
    if (!searched)
        return -1;

    // The chunks up to the first that raised, in face order, as the double loop saw them.
    int32_t raisingFace = faceCount;
    int32_t raisingWith = -1;
    int32_t matched = 0;
    CArray<int32_t> setAside;
    for (ChunkOutcome& outcome : outcomes) {
        matched += outcome.matched;
        for (int32_t n = 0; n < outcome.setAside.GetCount(); ++n)
            setAside.AddDoubling(outcome.setAside.GetData()[n]);
        if (outcome.raisingFace < faceCount) {
            raisingFace = outcome.raisingFace;
            raisingWith = outcome.raisingWith;
            break;
        }
    }
    if (raisingFace < faceCount) {
        // The loop never gets past this face: what was decided beyond it is undone.
        PooledChunks(pool, faceCount - raisingFace - 1, {},
            [partner, from = raisingFace + 1](int32_t first, int32_t last) {
                std::fill(partner + from + first, partner + from + last, -1);
            });
    }

    if (setAside.GetCount() > 0) {
        CFaceSearch search(candidates, uvFaces, position, positionCount, test);
        const int32_t asideCount = setAside.GetCount();
        CArray<KeySet> sets;
        sets.SetSizeForOverwrite(asideCount);
        for (int32_t n = 0; n < asideCount; ++n)
            sets[n] = search.Keys(sculptFaces[setAside[n]]);
        CArray<int32_t> first;
        first.SetSizeForOverwrite(asideCount);
        FindFirstHoldingFaces(
            uvFaces, firstBad, candidates.Keys(), sets.GetData(), asideCount, first.GetData());
        for (int32_t n = 0; n < asideCount; ++n) {
            const int32_t i = setAside[n];
            const Decision d = search.Settle(sculptFaces[i], first[n]);
            if (d.stop == Stop::kPartner) {
                partner[i] = d.uvFace;
                ++matched;
            } else if (failureOf(d) >= 0) {
                // The loop never gets past this face: what was decided beyond it is undone.
                std::fill(partner + i + 1, partner + faceCount, -1);
                raisingFace = i;
                raisingWith = failureOf(d);
                break;
            }
        }
    }
    if (raisingFace < faceCount)
        RaiseAsTheTestDoes(sculptFaces[raisingFace], uvFaces[raisingWith], positions, tolerance);
    meter.Report(1.0);
    return matched;
}

int32_t MergeUVs(
    const CObjMesh& sculpt, const CObjMesh& uvSource, CObjMesh& merged, float tolerance)
{
    AppendAll(merged.m_faces, sculpt.m_faces);
    AppendAll(merged.m_vertices, sculpt.m_vertices);
    AppendAll(merged.m_texCoords, uvSource.m_texCoords);

    CArray<int32_t> partners;
    // Faces settled before a raising one keep their texture indices, as in the double loop.
    auto apply = [&] {
        const int32_t* partner = partners.GetData();
        WorkAhead(
            0, partners.GetCount(), kLookAhead,
            [&](int32_t i) {
                if (partner[i] >= 0)
                    Prefetch(uvSource.m_faces.GetData() + partner[i]);
            },
            [&](int32_t i) {
                if (partner[i] >= 0)
                    CopyCornerUVs(
                        merged.m_faces[i], sculpt.m_faces[i], uvSource.m_faces[partner[i]]);
            });
    };
    int32_t matched = 0;
    try {
        matched
            = MatchFaces(merged.m_vertices, sculpt.m_faces, uvSource.m_faces, partners, tolerance);
    } catch (...) {
        apply();
        throw;
    }
    apply();
    return matched;
}
