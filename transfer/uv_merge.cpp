#include "transfer/uv_merge.h"

#include "framework/prefetch.h"
#include "transfer/face_candidates.h"
#include "transfer/vertex_distance.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
int32_t FirstFaceWithBadIndex(const ObjQuad* faces, int32_t faceCount, int32_t vertexCount)
{
    for (int32_t j = 0; j < faceCount; ++j) {
        for (int corner = 0; corner < 4; ++corner) {
            if (!IndexInRange(faces[j].Vertex(corner), vertexCount))
                return j;
        }
    }
    return faceCount;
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

enum class TestResult { differ, coincide, raises };

constexpr int32_t kProgressStep = 4096;

// FacesCoincide for a UV-source face whose vertex indices are all in range, reading the
// positions unchecked. Its only possible failure is then a sculpt corner out of range,
// reported where FacesCoincide would look it up; the caller reruns the real test there to
// raise. Stopping the search for a corner's partner at the first hit changes nothing,
// since the remaining look-ups of b could not fail.
TestResult TestCandidate(const ObjQuad& a, const ObjQuad& b, const ObjVec3* positions,
    int32_t positionCount, const CDistanceTest& test)
{
    for (int k = 0; k < 4; ++k) {
        const int32_t v = a.Vertex(k);
        if (!IndexInRange(v, positionCount))
            return TestResult::raises;
        const ObjVec3& p = positions[v];
        // Coinciding faces mostly share their vertex numbers: a corner of b on the very
        // same vertex answers without any distance.
        const bool shared
            = b.Vertex(0) == v || b.Vertex(1) == v || b.Vertex(2) == v || b.Vertex(3) == v;
        bool found = shared && test.WithinItself(p);
        for (int m = 0; m < 4 && !found; ++m)
            found = test.Within(p, positions[b.Vertex(m)]);
        if (!found)
            return TestResult::differ;
    }
    return TestResult::coincide;
}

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
// So, below the first UV face with a bad index (firstBad), only the faces with a corner
// near a's corner 0 can stop the loop, and testing exactly those, in increasing order,
// with FacesCoincide's decisions gives the same outcome. If none stops it, the loop reaches
// firstBad and raises there, or runs out of faces. Faces above firstBad are never reached.
int32_t MatchFaces(const CArray<ObjVec3>& positions, const CArray<ObjQuad>& sculptFaceList,
    const CArray<ObjQuad>& uvFaceList, CArray<int32_t>& partnerList, float tolerance,
    CMatchProgress* progress, const CStageMeter& meter)
{
    const int32_t faceCount = sculptFaceList.GetCount();
    const int32_t uvFaceCount = uvFaceList.GetCount();
    partnerList.SetSizeForOverwrite(faceCount);
    int32_t* partner = partnerList.GetData();
    std::fill(partner, partner + faceCount, -1);
    if (faceCount == 0 || uvFaceCount == 0)
        return meter.Report(1.0) ? 0 : -1;

    const int32_t positionCount = positions.GetCount();
    const ObjVec3* position = positions.GetData();
    const ObjQuad* sculptFaces = sculptFaceList.GetData();
    const ObjQuad* uvFaces = uvFaceList.GetData();
    const int32_t firstBad = FirstFaceWithBadIndex(uvFaces, uvFaceCount, positionCount);

    CFaceCandidates candidates;
    if (!candidates.Build(
            position, positionCount, uvFaces, firstBad, tolerance, meter.Span(0.0, 0.5)))
        return -1;

    const CDistanceTest test(static_cast<double>(tolerance));
    int32_t matched = 0;
    for (int32_t i = 0; i < faceCount; ++i) {
        // UV-source faces come in another order, so each face's candidates sit somewhere
        // random in memory; asking for them a few faces ahead lets those loads overlap.
        if (i + kLookAhead < faceCount)
            candidates.Prefetch(sculptFaces[i + kLookAhead].Vertex(0));
        const ObjQuad& a = sculptFaces[i];
        if (!IndexInRange(a.Vertex(0), positionCount))
            RaiseAsTheTestDoes(a, uvFaces[0], positions, tolerance);

        const int32_t* first = nullptr;
        const int32_t* last = nullptr;
        candidates.Find(a.Vertex(0), first, last);
        int32_t found = -1;
        for (const int32_t* j = first; j != last && found < 0; ++j) {
            switch (TestCandidate(a, uvFaces[*j], position, positionCount, test)) {
            case TestResult::coincide:
                found = *j;
                break;
            case TestResult::raises:
                RaiseAsTheTestDoes(a, uvFaces[*j], positions, tolerance);
            case TestResult::differ:
                break;
            }
        }
        if (found >= 0) {
            partner[i] = found;
            ++matched;
        } else if (firstBad < uvFaceCount) {
            RaiseAsTheTestDoes(a, uvFaces[firstBad], positions, tolerance);
        }
        // Often enough that a writer following on another core seldom waits and a
        // request to stop is soon seen, seldom enough that telling costs nothing.
        if ((i + 1) % kProgressStep == 0) {
            if (progress != nullptr)
                progress->Settled(i + 1);
            if (!meter.Report(0.5 + 0.5 * static_cast<double>(i + 1) / faceCount))
                return -1;
        }
    }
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
        const int32_t faceCount = partners.GetCount();
        for (int32_t i = 0; i < faceCount; ++i) {
            if (i + kLookAhead < faceCount && partner[i + kLookAhead] >= 0)
                Prefetch(uvSource.m_faces.GetData() + partner[i + kLookAhead]);
            if (partner[i] >= 0)
                CopyCornerUVs(merged.m_faces[i], sculpt.m_faces[i], uvSource.m_faces[partner[i]]);
        }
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
