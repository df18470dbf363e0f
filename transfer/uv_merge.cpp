#include "transfer/uv_merge.h"

#include "transfer/position_grid.h"
#include "transfer/vertex_faces.h"

#include <algorithm>
#include <cmath>
#include <limits>

double VertexDistance(const ObjVec3& p, const ObjVec3& q)
{
    const double dx = static_cast<double>(p.x) - static_cast<double>(q.x);
    const double dy = static_cast<double>(p.y) - static_cast<double>(q.y);
    const double dz = static_cast<double>(p.z) - static_cast<double>(q.z);
    return std::sqrt((dx * dx + dy * dy) + dz * dz);
}

bool FacesCoincide(const ObjQuad& a, const ObjQuad& b, const CArray<ObjVec3>& positions,
                   float tolerance)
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

template <class T>
void AppendAll(CArray<T>& to, const CArray<T>& from)
{
    // Room for all of them at once: growing by the array's step rule would copy a
    // million-face array about a thousand times.
    const int64_t wanted = static_cast<int64_t>(to.GetCount()) + from.GetCount();
    to.Reserve(static_cast<int32_t>(
        std::min<int64_t>(wanted, std::numeric_limits<int32_t>::max())));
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
[[noreturn]] void RaiseAsTheTestDoes(const ObjQuad& a, const ObjQuad& b,
                                     const CArray<ObjVec3>& positions, float tolerance)
{
    (void)FacesCoincide(a, b, positions, tolerance);
    AfxThrowInvalidArgException();
}

// Scratch list of int32 that keeps its storage between uses.
class CScratch {
public:
    void Clear() { m_count = 0; }
    void Push(int32_t value)
    {
        if (m_count == m_items.GetCount())
            m_items.SetSize(m_count < 8 ? 8 : 2 * m_count);
        m_items.GetData()[m_count++] = value;
    }
    int32_t Count() const { return m_count; }
    int32_t* Begin() { return m_items.GetData(); }
    int32_t* End() { return m_items.GetData() + m_count; }

private:
    CArray<int32_t> m_items;
    int32_t m_count = 0;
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
// So, below the first UV face with a bad index (firstBad), only the faces with a corner
// near a's corner 0 can stop the loop, and testing exactly those, in increasing order,
// with the same FacesCoincide gives the same outcome. If none stops it, the loop reaches
// firstBad and raises there, or runs out of faces. Faces above firstBad are never reached.
int32_t MergeUVs(const CObjMesh& sculpt, const CObjMesh& uvSource, CObjMesh& merged,
                 float tolerance)
{
    AppendAll(merged.m_faces, sculpt.m_faces);
    AppendAll(merged.m_vertices, sculpt.m_vertices);
    AppendAll(merged.m_texCoords, uvSource.m_texCoords);

    const int32_t faceCount = sculpt.m_faces.GetCount();
    const int32_t uvFaceCount = uvSource.m_faces.GetCount();
    if (faceCount == 0 || uvFaceCount == 0)
        return 0;

    const CArray<ObjVec3>& positions = merged.m_vertices;
    const int32_t positionCount = positions.GetCount();
    const ObjVec3* position = positions.GetData();
    const ObjQuad* sculptFaces = sculpt.m_faces.GetData();
    const ObjQuad* uvFaces = uvSource.m_faces.GetData();
    const int32_t firstBad = FirstFaceWithBadIndex(uvFaces, uvFaceCount, positionCount);

    CVertexFaces facesOfVertex;
    facesOfVertex.Build(uvFaces, firstBad, positionCount);
    CPositionGrid grid;
    {
        CArray<int32_t> used;
        facesOfVertex.UsedVertices(used);
        grid.Build(position, used.GetData(), used.GetCount(), tolerance);
    }

    const double limit = static_cast<double>(tolerance);
    CScratch nearby;
    CScratch candidates;
    int32_t matched = 0;
    for (int32_t i = 0; i < faceCount; ++i) {
        const ObjQuad& a = sculptFaces[i];
        if (!IndexInRange(a.Vertex(0), positionCount))
            RaiseAsTheTestDoes(a, uvFaces[0], positions, tolerance);

        const ObjVec3& corner0 = position[a.Vertex(0)];
        nearby.Clear();
        grid.ForEachNear(corner0, [&](int32_t w) {
            if (VertexDistance(corner0, position[w]) < limit)
                nearby.Push(w);
        });

        // Usually one vertex sits on the spot and its list is already in face order;
        // several (distinct vertices on one spot) need their lists merged.
        const int32_t* first = nullptr;
        const int32_t* last = nullptr;
        if (nearby.Count() == 1) {
            first = facesOfVertex.Begin(*nearby.Begin());
            last = facesOfVertex.End(*nearby.Begin());
        } else if (nearby.Count() > 1) {
            candidates.Clear();
            for (const int32_t* w = nearby.Begin(); w != nearby.End(); ++w) {
                for (const int32_t* j = facesOfVertex.Begin(*w); j != facesOfVertex.End(*w); ++j)
                    candidates.Push(*j);
            }
            std::sort(candidates.Begin(), candidates.End());
            first = candidates.Begin();
            last = std::unique(candidates.Begin(), candidates.End());
        }

        int32_t partner = -1;
        for (const int32_t* j = first; j != last; ++j) {
            if (FacesCoincide(a, uvFaces[*j], positions, tolerance)) {
                partner = *j;
                break;
            }
        }
        if (partner >= 0) {
            CopyCornerUVs(merged.m_faces[i], a, uvFaces[partner]);
            ++matched;
        } else if (firstBad < uvFaceCount) {
            RaiseAsTheTestDoes(a, uvFaces[firstBad], positions, tolerance);
        }
    }
    return matched;
}
