/*
 * Checks that a similarity (rotation, scale, shift and perhaps a mirror) is recovered from two
 * meshes, and that following the mesh uses it rightly. Both tests draw the same kind of bumpy
 * sheet as the UV model and derive the sculpt from it with vertices and faces in unchanged order,
 * so index v or f means the same thing in both. The first test calls the search directly, one
 * table row at a time. The second runs the position match and then the follow-up, which builds on
 * that match, and also covers cancelling.
 */
#include "topology/similarity.h"

#include "preserve/face_matcher.h"
#include "topology/follow_mesh.h"

#include "preserve/mesh.h"
#include "support/lehmer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>

namespace {

struct SimilarityCase {
    const char* name;
    double scale;
    // Rotation about z by `turn` radians, then about x by `tilt`; mirrored in x.
    double turn;
    double tilt;
    bool mirrored;
    // Goes into the translation as (shift, -2 * shift, 0.5), so even a row with shift 0 moves the
    // model along z.
    double shift;
};

// A lumpy sheet of triangles, irregular enough that its principal axes are well apart.
void DrawLumpySheet(Lehmer& rng, CPolyMesh& mesh)
{
    constexpr int32_t kSide = 24;
    for (int32_t j = 0; j <= kSide; ++j) {
        for (int32_t i = 0; i <= kSide; ++i) {
            // Columns stand 0.125 apart and the jitter stays below 0.1, so neighbours never change
            // order and no triangle folds over.
            const double x = 3.0 * i / kSide + 0.01 * rng.Below(10);
            const double y = 1.2 * j / kSide;
            mesh.m_positions.Add(
                { x, y, 0.3 * std::sin(3.0 * x) * std::cos(2.0 * y) + 0.2 * x * y });
        }
    }
    // Face f owns the corners from start f up to start f + 1, so the list needs this leading 0 and
    // ends one longer than the number of faces.
    mesh.m_faceStarts.Add(0);
    for (int32_t j = 0; j < kSide; ++j) {
        for (int32_t i = 0; i < kSide; ++i) {
            // Vertices run row by row, 25 to a row. For i = 0, j = 1, a is 25 and the cell gives
            // (25, 26, 51) and (25, 51, 50), both wound the same way.
            const int32_t a = j * (kSide + 1) + i;
            const int32_t triangles[2][3]
                = { { a, a + 1, a + kSide + 2 }, { a, a + kSide + 2, a + kSide + 1 } };
            for (const auto& triangle : triangles) {
                for (const int32_t v : triangle) {
                    mesh.m_cornerVertices.Add(v);
                    mesh.m_cornerTex.Add(0);
                }
                mesh.m_faceStarts.Add(mesh.m_cornerVertices.GetCount());
            }
        }
    }
}

class SimilarityTest : public testing::TestWithParam<SimilarityCase> { };

TEST_P(SimilarityTest, FindsTheTransformThatLaysTheUvModelOnTheSculpt)
{
    const SimilarityCase& row = GetParam();
    // A fixed seed: each row of the table works on the same sheet.
    Lehmer rng(11);
    CPolyMesh uv;
    DrawLumpySheet(rng, uv);
    SimilarityTransform truth;
    const double c = std::cos(row.turn), s = std::sin(row.turn);
    const double ct = std::cos(row.tilt), st = std::sin(row.tilt);
    // Rx(tilt) * Rz(turn) * M, M = diag(-1, 1, 1) when mirrored.
    const double rz[9] = { c, -s, 0, s, c, 0, 0, 0, 1 };
    const double rx[9] = { 1, 0, 0, 0, ct, -st, 0, st, ct };
    for (int32_t r = 0; r < 3; ++r) {
        for (int32_t k = 0; k < 3; ++k) {
            double sum = 0.0;
            for (int32_t m = 0; m < 3; ++m)
                sum += rx[3 * r + m] * rz[3 * m + k];
            // Negating column 0 is the product with M on the right, so the mirror acts before the
            // turns.
            truth.rotation[3 * r + k] = sum * (row.mirrored && k == 0 ? -1.0 : 1.0);
        }
    }
    truth.scale = row.scale;
    truth.translation[0] = row.shift;
    truth.translation[1] = -2.0 * row.shift;
    truth.translation[2] = 0.5;
    CPolyMesh sculpt;
    for (int32_t v = 0; v < uv.m_positions.GetCount(); ++v)
        sculpt.m_positions.Add(truth.Apply(uv.m_positions[v]));
    for (int32_t f = 0; f < uv.m_faceStarts.GetCount(); ++f)
        sculpt.m_faceStarts.Add(uv.m_faceStarts[f]);
    // The sculpt gets no texture references; only the UV mesh carries them.
    for (int32_t n = 0; n < uv.m_cornerVertices.GetCount(); ++n)
        sculpt.m_cornerVertices.Add(uv.m_cornerVertices[n]);

    SimilarityTransform found;
    // Grows with the model, so the demand is equally strict at every size: 0.01 at scale 100,
    // 0.000001 at scale 0.01.
    const double tolerance = 1e-4 * row.scale;
    ASSERT_TRUE(FindSimilarity(sculpt, uv, tolerance, found)) << row.name;
    EXPECT_EQ(found.reflected, row.mirrored) << row.name;
    // Every 37th of the 625 vertices, 17 in all. Comparing moved points rather than matrix entries
    // tests the transform by its effect.
    for (int32_t v = 0; v < uv.m_positions.GetCount(); v += 37) {
        const ObjPoint a = found.Apply(uv.m_positions[v]);
        const ObjPoint b = sculpt.m_positions[v];
        EXPECT_NEAR(a.x, b.x, tolerance) << row.name;
        EXPECT_NEAR(a.y, b.y, tolerance) << row.name;
        EXPECT_NEAR(a.z, b.z, tolerance) << row.name;
    }
}

const SimilarityCase kSimilarityCases[] = {
    { "same", 1.0, 0.0, 0.0, false, 0.0 },
    { "nudged", 1.0, 0.0, 0.0, false, 0.02 },
    { "centimetres", 100.0, 0.0, 0.0, false, 0.0 },
    { "inches", 2.54, 0.3, 0.0, false, 1.0 },
    { "z_up", 1.0, 0.0, 1.5707963267948966, false, 0.0 },
    { "mirrored", 1.0, 0.0, 0.0, true, 0.0 },
    { "turned_and_mirrored", 0.01, 2.0, 0.7, true, 5.0 },
};

INSTANTIATE_TEST_SUITE_P(Transforms, SimilarityTest, testing::ValuesIn(kSimilarityCases),
    [](const testing::TestParamInfo<SimilarityCase>& p) { return std::string(p.param.name); });

} // namespace

namespace {

// The whole of following the mesh on a sheet turned and scaled as a whole, and on the same
// sheet with a corner of it sculpted further: the first is matched under the transform, the
// second by position and then through the mesh; the UV file's positions come back as they
// were.
TEST(FollowMeshTest, MatchesUnderTheTransformAndThenThroughTheMesh)
{
    Lehmer rng(5);
    CPolyMesh uv;
    DrawLumpySheet(rng, uv);
    SimilarityTransform turn;
    turn.scale = 2.54;
    // A quarter turn about z: (x, y) goes to (-y, x).
    const double r[9] = { 0, -1, 0, 1, 0, 0, 0, 0, 1 };
    std::copy(r, r + 9, turn.rotation);
    turn.translation[0] = 3.0;
    const auto sculptOf = [&](bool corner) {
        auto sculpt = std::make_unique<CPolyMesh>();
        for (int32_t v = 0; v < uv.m_positions.GetCount(); ++v) {
            ObjPoint p = uv.m_positions[v];
            // Lifts only the part beyond x = 2, by 0.1 or more. No single similarity fits the
            // whole sheet then, while the rest still lies exactly on the UV model.
            if (corner && p.x > 2.0)
                p.z += 0.05 * p.x;
            sculpt->m_positions.Add(corner ? p : turn.Apply(p));
        }
        for (int32_t f = 0; f < uv.m_faceStarts.GetCount(); ++f)
            sculpt->m_faceStarts.Add(uv.m_faceStarts[f]);
        for (int32_t n = 0; n < uv.m_cornerVertices.GetCount(); ++n)
            sculpt->m_cornerVertices.Add(uv.m_cornerVertices[n]);
        return sculpt;
    };
    // Taken before the first run, because both passes of the loop share `uv` and the second relies
    // on its positions being restored.
    CArray<ObjPoint> kept;
    for (int32_t v = 0; v < uv.m_positions.GetCount(); ++v)
        kept.Add(uv.m_positions[v]);
    const int32_t faces = uv.FaceCount();
    for (const bool corner : { false, true }) {
        const auto sculpt = sculptOf(corner);
        CPolyMatch match;
        MatchPolyFaces(*sculpt, uv, kPreserveTolerance, match);
        TopologyOutcome outcome;
        FollowMesh(*sculpt, uv, kPreserveTolerance, match, outcome);
        EXPECT_EQ(match.m_matched, faces) << corner;
        // Each face is credited to exactly one of the three ways.
        EXPECT_EQ(outcome.byPosition + outcome.byTransform + outcome.byMesh, faces) << corner;
        EXPECT_EQ(outcome.transformFound, !corner);
        EXPECT_EQ(outcome.byTransform, corner ? 0 : faces);
        // The bound -1 lets the turned sheet have no walked faces; the sculpted corner must have
        // at least one.
        EXPECT_GT(outcome.byMesh, corner ? 0 : -1);
        for (int32_t f = 0; f < faces; ++f) {
            // Faces and corners were copied in order, so each face must find its own number with
            // pairing 0.
            ASSERT_EQ(match.m_faces[f].uvFace, f) << corner;
            ASSERT_EQ(match.m_faces[f].pairing, 0) << corner;
        }
        for (int32_t v = 0; v < uv.m_positions.GetCount(); ++v) {
            // Exact equality, with no tolerance: the old values themselves must return, not ones
            // computed back through an inverse.
            ASSERT_EQ(uv.m_positions[v].x, kept[v].x);
            ASSERT_EQ(uv.m_positions[v].y, kept[v].y);
            ASSERT_EQ(uv.m_positions[v].z, kept[v].z);
        }

        // Asked to stop, it stops, with the UV file's positions put back all the same.
        const std::atomic<bool> cancel { true };
        // The flag is already set when the work begins, and the relay holds a pointer to it, so
        // `cancel` is declared first and outlives it.
        CProgressRelay relay({ nullptr, &cancel });
        CPolyMatch stopped;
        // A fresh match, since the first one is already completed and would leave nothing to
        // follow.
        MatchPolyFaces(*sculpt, uv, kPreserveTolerance, stopped);
        EXPECT_FALSE(FollowMesh(*sculpt, uv, kPreserveTolerance, stopped, outcome,
            CStageMeter(relay, ConversionStage::kMatch)))
            << corner;
        for (int32_t v = 0; v < uv.m_positions.GetCount(); ++v)
            ASSERT_EQ(uv.m_positions[v].x, kept[v].x);
    }
}

} // namespace
