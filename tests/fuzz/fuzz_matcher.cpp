// The fast matcher against the literal double loop on two small decoded meshes: the same
// outcome (matched count, or the same failure class) and the same merged arrays, also as
// they stand when the failure is raised.
#include "fuzz_input.h"
#include "same_elements.h"

#include "oracle/oracle.h"
#include "transfer/uv_merge.h"

#include <bit>
#include <cstring>
#include <limits>

namespace {

enum class Outcome { kReturned, kInvalidArg, kMemory, kOther };

struct Result {
    Outcome outcome = Outcome::kReturned;
    int32_t matched = -1;
};

template <class Merge>
Result Run(
    Merge merge, const CObjMesh& sculpt, const CObjMesh& uv, CObjMesh& merged, float tolerance)
{
    Result result;
    try {
        result.matched = merge(sculpt, uv, merged, tolerance);
    } catch (const CInvalidArgException&) {
        result.outcome = Outcome::kInvalidArg;
    } catch (const CMemoryException&) {
        result.outcome = Outcome::kMemory;
    } catch (...) {
        result.outcome = Outcome::kOther;
    }
    return result;
}

// Coordinates drawn mostly from a few values that sit exactly on, just inside and just
// outside the tolerance of each other, so that near and shared positions are common.
float Coordinate(FuzzInput& in)
{
    static const float kPalette[] = {
        0.0f,
        -0.0f,
        1.0f,
        -1.0f,
        0.5f,
        9.9e-7f,
        1e-6f,
        1.0000001f,
        1.0f + 5e-7f,
        1.0f - 9e-7f,
        1e-30f,
        1e30f,
        16777216.0f,
        std::numeric_limits<float>::denorm_min(),
        std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(),
    };
    const uint8_t pick = in.Byte();
    if (pick < 0xF0)
        return kPalette[pick % (sizeof kPalette / sizeof kPalette[0])];
    return std::bit_cast<float>(in.Word());
}

float Tolerance(FuzzInput& in)
{
    const uint8_t pick = in.Byte();
    if (pick < 0xC0)
        return kFaceMatchTolerance;
    static const float kOthers[] = {
        0.0f,
        -1.0f,
        1e-3f,
        0.5f,
        1.0f,
        2.0f,
        1e20f,
        0x1p61f,
        std::numeric_limits<float>::denorm_min(),
        std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(),
    };
    if (pick < 0xF8)
        return kOthers[pick % (sizeof kOthers / sizeof kOthers[0])];
    return std::bit_cast<float>(in.Word());
}

// Mostly valid vertex indices, sometimes missing (-1), one past the end, or far off.
int32_t VertexIndex(FuzzInput& in, int32_t positions)
{
    const uint8_t pick = in.Byte();
    if (pick < 0xE0)
        return static_cast<int32_t>(pick % static_cast<uint32_t>(positions));
    switch (pick & 3) {
    case 0:
        return -1;
    case 1:
        return positions;
    case 2:
        return std::numeric_limits<int32_t>::min();
    default:
        return static_cast<int32_t>(in.Word());
    }
}

void AddFaces(FuzzInput& in, CObjMesh& mesh, int32_t positions, uint32_t count)
{
    for (uint32_t n = 0; n < count; ++n) {
        ObjQuad face {};
        for (int corner = 0; corner < 4; ++corner) {
            face.Vertex(corner) = VertexIndex(in, positions);
            face.Tex(corner) = static_cast<int32_t>(in.Byte()) - 2;
        }
        // A triangle, as the reader stores one.
        if (in.Below(8) == 0)
            face.Vertex(3) = face.Tex(3) = -1;
        mesh.m_faces.Add(face);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const float tolerance = Tolerance(in);
    const auto positions = static_cast<int32_t>(1 + in.Below(16));
    const uint32_t sculptFaces = in.Below(12);
    const uint32_t uvFaces = in.Below(12);
    const uint32_t texCoords = in.Below(4);

    CObjMesh sculpt;
    CObjMesh uv;
    for (int32_t n = 0; n < positions; ++n)
        sculpt.m_vertices.Add({ Coordinate(in), Coordinate(in), Coordinate(in) });
    // The UV source's own positions are never consulted; any there must not matter.
    for (uint32_t n = in.Below(3); n > 0; --n)
        uv.m_vertices.Add({ Coordinate(in), 0.0f, 0.0f });
    for (uint32_t n = 0; n < texCoords; ++n)
        uv.m_texCoords.Add({ static_cast<float>(n), 0.5f, 0.25f });
    AddFaces(in, sculpt, positions, sculptFaces);
    AddFaces(in, uv, positions, uvFaces);
    // UV faces that copy sculpt faces with their corners rotated are the common case
    // in real files; without them most decoded meshes would match nothing.
    for (uint32_t n = 0; n < sculptFaces && !in.Empty(); ++n) {
        if (in.Below(2) == 0)
            continue;
        ObjQuad face = sculpt.m_faces[static_cast<int32_t>(n)];
        const uint32_t shift = in.Below(4);
        ObjQuad rotated {};
        for (int corner = 0; corner < 4; ++corner) {
            rotated.Vertex(corner)
                = face.Vertex(static_cast<int>((static_cast<uint32_t>(corner) + shift) % 4));
            rotated.Tex(corner) = static_cast<int32_t>(in.Byte());
        }
        uv.m_faces.Add(rotated);
    }

    CObjMesh fast;
    CObjMesh literal;
    const Result got = Run(MergeUVs, sculpt, uv, fast, tolerance);
    const Result want = Run(MergeUVsLiteral, sculpt, uv, literal, tolerance);
    if (got.outcome != want.outcome)
        FuzzFail("MergeUVs and the literal loop end differently");
    if (got.outcome == Outcome::kReturned && got.matched != want.matched)
        FuzzFail("MergeUVs and the literal loop match different face counts");
    if (!SameElements(fast.m_faces, literal.m_faces))
        FuzzFail("merged faces differ");
    if (!SameElements(fast.m_vertices, literal.m_vertices))
        FuzzFail("merged positions differ");
    if (!SameElements(fast.m_texCoords, literal.m_texCoords))
        FuzzFail("merged texture coordinates differ");
    return 0;
}
