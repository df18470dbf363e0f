// The keep-everything matcher against the literal search over every pair of faces, on two
// small decoded meshes: the same partner and pairing for every face. Coordinates come
// mostly from a few values on, just inside and just outside the tolerance of each other,
// so that shared, coincident and nearly coincident points are common, with values that are
// not finite or near the ends of the double range among them; faces run from 3 corners to
// a few dozen, and UV faces mostly copy sculpt faces turned or reversed.
#include "fuzz_input.h"

#include "oracle/oracle.h"
#include "preserve/face_matcher.h"
#include "preserve/mesh.h"

#include <bit>
#include <limits>

namespace {

double Tolerance(FuzzInput& in)
{
    static const double kTolerances[] = { kPreserveTolerance, kPreserveTolerance, 0.0, 0.5, 1e-300,
        1e300, std::numeric_limits<double>::max() };
    return kTolerances[in.Below(sizeof kTolerances / sizeof kTolerances[0])];
}

double Coordinate(FuzzInput& in, double tolerance)
{
    static const double kSteps[] = { 0.0, 1.0, -1.0, 0.5, 2.0, 1.0 - 1e-12, 1.0 + 1e-12 };
    const uint8_t pick = in.Byte();
    if (pick < 0xE0)
        return kSteps[pick % (sizeof kSteps / sizeof kSteps[0])] * tolerance
            + static_cast<double>(pick / 32);
    static const double kOthers[]
        = { std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
              std::numeric_limits<double>::quiet_NaN(), 1e308, -1e308,
              std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(), -0.0 };
    if (pick < 0xF8)
        return kOthers[pick % (sizeof kOthers / sizeof kOthers[0])];
    return std::bit_cast<double>(uint64_t { in.Word() } << 32 | in.Word());
}

void AddFace(CPolyMesh& mesh, const int32_t* vertices, const int32_t* tex, int32_t n)
{
    if (mesh.m_faceStarts.IsEmpty())
        mesh.m_faceStarts.Add(0);
    for (int32_t c = 0; c < n; ++c) {
        mesh.m_cornerVertices.Add(vertices[c]);
        mesh.m_cornerTex.Add(tex[c]);
    }
    mesh.m_faceStarts.Add(mesh.m_cornerVertices.GetCount());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const double tolerance = Tolerance(in);
    CPolyMesh sculpt;
    CPolyMesh uv;
    const auto points = static_cast<int32_t>(1 + in.Below(12));
    const auto uvPoints = static_cast<int32_t>(1 + in.Below(16));
    for (int32_t v = 0; v < points; ++v)
        sculpt.m_positions.Add(
            { Coordinate(in, tolerance), Coordinate(in, tolerance), Coordinate(in, tolerance) });
    // UV vertices mostly on a sculpt vertex's spot, some moved by a step.
    for (int32_t v = 0; v < uvPoints; ++v) {
        ObjPoint p
            = sculpt.m_positions[static_cast<int32_t>(in.Below(static_cast<uint32_t>(points)))];
        if (in.Below(4) == 0)
            p.x += Coordinate(in, tolerance);
        else if (in.Below(4) == 0)
            p = { Coordinate(in, tolerance), Coordinate(in, tolerance), Coordinate(in, tolerance) };
        uv.m_positions.Add(p);
    }
    for (uint32_t t = 1 + in.Below(4); t > 0; --t)
        uv.m_texCoords.Add({ static_cast<float>(in.Below(2)), 0.0f });
    const auto texCount = static_cast<uint32_t>(uv.m_texCoords.GetCount());

    int32_t vertices[40];
    int32_t tex[40];
    const uint32_t sculptFaces = 1 + in.Below(8);
    for (uint32_t f = 0; f < sculptFaces; ++f) {
        const auto n = static_cast<int32_t>(3 + (in.Below(4) == 0 ? in.Below(38) : in.Below(3)));
        for (int32_t c = 0; c < n; ++c) {
            vertices[c] = static_cast<int32_t>(in.Below(static_cast<uint32_t>(points)));
            tex[c] = -1;
        }
        AddFace(sculpt, vertices, tex, n);
    }
    // The UV vertex of a sculpt vertex: one on its spot when there is one.
    const auto uvVertexOf = [&](int32_t s) {
        const uint32_t pick = in.Below(static_cast<uint32_t>(uvPoints));
        for (int32_t k = 0; k < uvPoints; ++k) {
            const auto u = static_cast<int32_t>(
                (pick + static_cast<uint32_t>(k)) % static_cast<uint32_t>(uvPoints));
            const ObjPoint& p = uv.m_positions[u];
            const ObjPoint& q = sculpt.m_positions[s];
            if (p.x == q.x && p.y == q.y && p.z == q.z)
                return u;
        }
        return static_cast<int32_t>(pick);
    };
    const uint32_t uvFaces = 1 + in.Below(10);
    for (uint32_t k = 0; k < uvFaces && !in.Empty(); ++k) {
        const auto f = static_cast<int32_t>(in.Below(sculptFaces));
        const int32_t n = sculpt.CornerCount(f);
        const auto turn = static_cast<int32_t>(in.Below(static_cast<uint32_t>(n)));
        const bool reversed = in.Below(2) == 0;
        for (int32_t c = 0; c < n; ++c) {
            const int32_t step = reversed ? n - c : c;
            vertices[c]
                = uvVertexOf(sculpt.m_cornerVertices[sculpt.FirstCorner(f) + (step + turn) % n]);
            tex[c] = in.Below(16) == 0 ? -1 : static_cast<int32_t>(in.Below(texCount));
        }
        AddFace(uv, vertices, tex, n);
    }
    if (uv.m_faceStarts.IsEmpty())
        uv.m_faceStarts.Add(0);

    CPolyMatch fast;
    CPolyMatch brute;
    MatchPolyFaces(sculpt, uv, tolerance, fast);
    MatchPolyFacesBrute(sculpt, uv, tolerance, brute);
    // A UV face of fewer corners on the corners of a larger face may be a piece of it.
    MatchSplitFacesBrute(sculpt, uv, tolerance, brute);
    for (int32_t f = 0; f < sculpt.FaceCount(); ++f) {
        if (fast.m_faces[f].uvFace != brute.m_faces[f].uvFace)
            FuzzFail("a face found another partner than the literal search");
        if (fast.m_faces[f].pairing != brute.m_faces[f].pairing)
            FuzzFail("a face lies on its partner another way than the literal search says");
        for (int32_t c = 0; c < sculpt.CornerCount(f); ++c) {
            if (MatchedTex(fast, sculpt, uv, f, c) != MatchedTex(brute, sculpt, uv, f, c))
                FuzzFail("a corner took other UVs than the literal search gives it");
        }
    }
    return 0;
}
