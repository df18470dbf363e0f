// Every index build of both modes hears the meter it is given and stops when it asks to,
// saying so; with a meter that lets it run, it finishes.
#include "common/counting_sort.h"
#include "common/progress_relay.h"
#include "preserve/face_table.h"
#include "preserve/spot_faces.h"
#include "preserve/tolerance_grid.h"
#include "transfer/face_candidates.h"
#include "transfer/position_grid.h"
#include "transfer/uv_merge.h"
#include "transfer/vertex_faces.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

// Each row runs its build three times, once to the end and twice with the stop already asked for.
// Every lambda makes its own index or count array, so nothing a finished build left behind can
// answer for a stopped one.
TEST(IndexBuilds, StopWhenTheMeterAsksAndFinishOtherwise)
{
    // A strip of quads, in both modes' meshes.
    constexpr int32_t kQuads = 50;
    CArray<ObjVec3> positions;
    CArray<ObjQuad> quads;
    CPolyMesh uv;
    // One more column than there are quads: column i gives vertex 2i at y = 0 and 2i + 1 at y = 1,
    // so 50 quads stand on 102 vertices, numbered alike in both meshes.
    for (int32_t i = 0; i <= kQuads; ++i) {
        for (const float y : { 0.0f, 1.0f }) {
            positions.Add({ static_cast<float>(i), y, 0.0f });
            uv.m_positions.Add({ static_cast<double>(i), static_cast<double>(y), 0.0 });
        }
    }
    // Copied out first, because adding to the array may move the storage the element lives in. The
    // UV mesh then has 103 positions, one more than the sculpt.
    const ObjPoint first = uv.m_positions[0];
    uv.m_positions.Add(first);
    uv.m_faceStarts.Add(0);
    for (int32_t i = 0; i < kQuads; ++i) {
        ObjQuad quad {};
        // The corners go round the quad, not column by column: quad 0 is 0, 2, 3, 1, that is
        // (0,0), (1,0), (1,1), (0,1).
        const int32_t corners[4] = { 2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1 };
        for (int k = 0; k < 4; ++k) {
            quad.Vertex(k) = corners[k];
            quad.Tex(k) = 0;
            uv.m_cornerVertices.Add(corners[k]);
            uv.m_cornerTex.Add(0);
        }
        quads.Add(quad);
        // Each entry is the end of one face and the start of the next, so the leading 0 and 50
        // quads give 51 entries, from 0 to 200.
        uv.m_faceStarts.Add(uv.m_cornerVertices.GetCount());
    }
    const int32_t positionCount = positions.GetCount();
    CArray<int32_t> ids;
    for (int32_t i = 0; i < positionCount; ++i)
        ids.Add(i);
    // The last UV vertex stands on the spot of the first.
    CArray<int32_t> spotOf;
    // Vertices 0 to 101 are each their own spot; the entry added after the loop sends vertex 102
    // to spot 0.
    for (int32_t i = 0; i < uv.m_positions.GetCount() - 1; ++i)
        spotOf.Add(i);
    spotOf.Add(0);
    CArray<uint8_t> alone;
    alone.SetSize(positionCount);

    // The builds take different arguments and report in different ways; each lambda reduces its
    // own to true for finished and false for stopped.
    struct Row {
        const char* name;
        std::function<bool(const CStageMeter&)> build;
    };
    const float tolerance = kFaceMatchTolerance;
    const Row rows[] = {
        { "position grid",
            [&](const CStageMeter& m) {
                return CPositionGrid().Build(
                    positions.GetData(), ids.GetData(), positionCount, tolerance, m);
            } },
        { "cells marked alone",
            [&](const CStageMeter& m) {
                // The result is a number here, and a negative one means stopped. Zero still counts
                // as finished, so the test is not for a nonzero value.
                return CPositionGrid().MarkAlone(
                           positions.GetData(), positionCount, tolerance, alone.GetData(), m)
                    >= 0;
            } },
        { "vertex faces",
            [&](const CStageMeter& m) {
                return CVertexFaces().Build(quads.GetData(), kQuads, positionCount, nullptr, m);
            } },
        { "face candidates",
            [&](const CStageMeter& m) {
                return CFaceCandidates().Build(
                    positions.GetData(), positionCount, quads.GetData(), kQuads, tolerance, m);
            } },
        { "counting sort",
            [&](const CStageMeter& m) {
                CArray<int32_t> start;
                // One slot more than there are keys. The keys are first corners, 2n for quad n, so
                // the highest is 98 and stays below the 102 positions.
                start.SetSize(positionCount + 1);
                return CountByKey(
                           kQuads, start.GetData(), positionCount,
                           [&](int32_t n, auto&& visit) { visit(quads[n].Vertex(0)); }, m)
                    >= 0;
            } },
        { "point grid",
            [&](const CStageMeter& m) {
                return CPointGrid().Build(
                    uv.m_positions.GetData(), uv.m_positions.GetCount(), 1e-6, m);
            } },
        { "face table", [&](const CStageMeter& m) { return CUvFaceTable().Build(uv, m); } },
        { "face table by spots",
            [&](const CStageMeter& m) {
                return CUvFaceTable().BuildBySpot(uv, spotOf.GetData(), m);
            } },
        { "spot faces",
            [&](const CStageMeter& m) {
                return CSpotFaces().Build(uv, uv.m_positions.GetCount(), spotOf.GetData(), m);
            } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The flag and the relay are new for each row; a flag left set by the row before would
        // stop this row's first build.
        std::atomic<bool> cancel { false };
        CProgressRelay relay({ nullptr, &cancel });
        EXPECT_TRUE(row.build(CStageMeter(relay, ConversionStage::kMatch)));
        // The same relay serves on, so the flag has to be read again during the later builds and
        // not only when the relay is made.
        cancel = true;
        EXPECT_FALSE(row.build(CStageMeter(relay, ConversionStage::kMatch)));
        // The stop is heard however far into its stage the build is.
        EXPECT_FALSE(row.build(CStageMeter(relay, ConversionStage::kMatch).Span(0.5, 0.7)));
    }
}

} // namespace
