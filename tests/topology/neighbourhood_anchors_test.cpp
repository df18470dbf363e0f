// The transform of models whose principal axes do not decide it: a sphere and a cube, each
// made so that all three spreads are equal, turned by random rotations, with and without a
// reflection, and scaled; written as files and read back as the conversion reads them.
#include "topology/neighbourhood_anchors.h"

#include "bench/gen_obj.h"
#include "preserve/face_matcher.h"
#include "support/lehmer.h"
#include "support/read_support.h"
#include "support/test_support.h"
#include "topology/follow_mesh.h"
#include "topology/similarity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

using Matrix = double[9];

// Eigenvectors (columns of `vectors`) and eigenvalues of a symmetric matrix, by Jacobi
// rotations.
void Eigen(const Matrix& m, Matrix& vectors, double (&values)[3])
{
    // The sweeps overwrite their matrix, so they work on a copy. `vectors` starts as the identity:
    // i % 4 == 0 picks entries 0, 4 and 8, the diagonal.
    double a[9];
    for (int32_t i = 0; i < 9; ++i) {
        a[i] = m[i];
        vectors[i] = i % 4 == 0 ? 1.0 : 0.0;
    }
    // Clearing one off-diagonal entry can refill the others, so the three pairs are visited
    // repeatedly; a fixed count of sweeps stands in place of a convergence test.
    for (int32_t sweep = 0; sweep < 50; ++sweep) {
        for (int32_t p = 0; p < 2; ++p) {
            for (int32_t q = p + 1; q < 3; ++q) {
                // An entry this small counts as zero, so once the matrix is diagonal the remaining
                // sweeps change nothing.
                if (std::fabs(a[3 * p + q]) < 1e-300)
                    continue;
                // The angle that brings entry (p, q) to zero. With both diagonal entries 1 and 0.5
                // between them, atan2(1, 0) / 2 is 45 degrees, and the diagonal becomes 0.5 and
                // 1.5.
                const double theta
                    = 0.5 * std::atan2(2.0 * a[3 * p + q], a[3 * q + q] - a[3 * p + p]);
                const double c = std::cos(theta), s = std::sin(theta);
                for (int32_t k = 0; k < 3; ++k) {
                    const double x = a[3 * k + p], y = a[3 * k + q];
                    a[3 * k + p] = c * x - s * y;
                    a[3 * k + q] = s * x + c * y;
                }
                // The rows must follow the columns by the same angle: only both together keep the
                // matrix symmetric and its eigenvalues unchanged.
                for (int32_t k = 0; k < 3; ++k) {
                    const double x = a[3 * p + k], y = a[3 * q + k];
                    a[3 * p + k] = c * x - s * y;
                    a[3 * q + k] = s * x + c * y;
                }
                // Turning only the columns gathers the product of all rotations, so column i ends
                // as the eigenvector for values[i]. The pairs are left unsorted.
                for (int32_t k = 0; k < 3; ++k) {
                    const double x = vectors[3 * k + p], y = vectors[3 * k + q];
                    vectors[3 * k + p] = c * x - s * y;
                    vectors[3 * k + q] = s * x + c * y;
                }
            }
        }
    }
    for (int32_t i = 0; i < 3; ++i)
        values[i] = a[4 * i];
}

// Every "v" line of `bytes` through `move`.
template <class Move> std::string MoveVertices(const std::string& bytes, Move&& move)
{
    std::string out;
    std::size_t begin = 0;
    while (begin < bytes.size()) {
        std::size_t end = bytes.find('\n', begin);
        // One past the newline, so each line keeps its own ending; a last line without one runs to
        // the end of the bytes.
        end = end == std::string::npos ? bytes.size() : end + 1;
        const std::string line = bytes.substr(begin, end - begin);
        ObjPoint p {};
        // The blank after the v keeps "vt" and "vn" lines out. Whatever fails this test is copied
        // byte for byte, so faces and their numbering stay as they were.
        if (line.rfind("v ", 0) == 0
            && std::sscanf(line.c_str(), "v %lf %lf %lf", &p.x, &p.y, &p.z) == 3) {
            // Called once per vertex line, in file order, which lets a caller also use `move` just
            // to gather sums.
            const ObjPoint q = move(p);
            char text[96];
            std::snprintf(text, sizeof text, "v %.7f %.7f %.7f\n", q.x, q.y, q.z);
            out += text;
        } else {
            out += line;
        }
        begin = end;
    }
    return out;
}

struct RoundCase {
    const char* name;
    // The generator's cube-sphere pushed out onto its cube.
    bool cube;
};

class RoundModelTest : public testing::TestWithParam<RoundCase> { };

// Each face takes, under the transform found, what it takes on the pair before it moved.
TEST_P(RoundModelTest, FindsTheTransformFromFacesThatSitAlike)
{
    const RoundCase& row = GetParam();
    for (int32_t seed = 1; seed <= 6; ++seed) {
        ScratchDir dir;
        const std::string sculptPath = dir.File("sculpt.obj");
        const std::string uvPath = dir.File("uv.obj");
        ASSERT_TRUE(
            GenerateObjPair(1500, static_cast<uint64_t>(seed), sculptPath.c_str(), uvPath.c_str()));
        const auto shape = [&](ObjPoint p) {
            if (!row.cube)
                return p;
            // Stretches p by its length over its largest coordinate, so that coordinate becomes
            // the old length: (0.6, 0.8, 0) has r = 1.25 and goes to (0.75, 1, 0), on the unit
            // cube. The point must not be the origin.
            const double m = std::max({ std::fabs(p.x), std::fabs(p.y), std::fabs(p.z) });
            const double r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z) / m;
            return ObjPoint { p.x * r, p.y * r, p.z * r };
        };
        // Equal spreads: the shape's vertices taken through the inverse square root of their
        // covariance, so that every axis is principal.
        double mean[3] = {};
        double covariance[9] = {};
        int32_t count = 0;
        // Run only for its sums; the returned text is dropped and the file stays unchanged. Until
        // the divisions below, `mean` and `covariance` hold plain totals.
        MoveVertices(ReadBytes(sculptPath), [&](ObjPoint p) {
            p = shape(p);
            const double x[3] = { p.x, p.y, p.z };
            for (int32_t i = 0; i < 3; ++i) {
                mean[i] += x[i];
                for (int32_t j = 0; j < 3; ++j)
                    covariance[3 * i + j] += x[i] * x[j];
            }
            ++count;
            return p;
        });
        for (double& m : mean)
            m /= count;
        // Mean of the products less the product of the means, so `mean` must already be divided by
        // the count here.
        for (int32_t i = 0; i < 3; ++i) {
            for (int32_t j = 0; j < 3; ++j)
                covariance[3 * i + j] = covariance[3 * i + j] / count - mean[i] * mean[j];
        }
        double axes[9], values[3];
        Eigen(covariance, axes, values);
        // V * diag(1 / sqrt(value)) * V^T: a spread with eigenvalue 4 is halved along its axis,
        // and every variance ends at 1. The eigenvalues must be positive, so the shape may not be
        // flat.
        double whiten[9];
        for (int32_t i = 0; i < 3; ++i) {
            for (int32_t j = 0; j < 3; ++j) {
                whiten[3 * i + j] = 0.0;
                for (int32_t k = 0; k < 3; ++k)
                    whiten[3 * i + j] += axes[3 * i + k] * axes[3 * j + k] / std::sqrt(values[k]);
            }
        }
        // Shapes first, since the mean and the matrix were measured on shaped points.
        const auto flat = [&](ObjPoint p) {
            p = shape(p);
            const double d[3] = { p.x - mean[0], p.y - mean[1], p.z - mean[2] };
            return ObjPoint { whiten[0] * d[0] + whiten[1] * d[1] + whiten[2] * d[2],
                whiten[3] * d[0] + whiten[4] * d[1] + whiten[5] * d[2],
                whiten[6] * d[0] + whiten[7] * d[1] + whiten[8] * d[2] };
        };
        // Both files go through the one map measured on the sculpt, so points that coincided
        // before still do.
        WriteBytes(uvPath, MoveVertices(ReadBytes(uvPath), flat));
        WriteBytes(sculptPath, MoveVertices(ReadBytes(sculptPath), flat));
        CPolyMesh sculpt;
        CPolyMesh uv;
        CPolyMatch truth;
        ASSERT_TRUE(
            ReadAndMatchPolyPair(sculptPath, uvPath, kPreserveTolerance, sculpt, uv, truth));
        // Every face needs a partner here, or the comparison at the end would have gaps in its
        // reference.
        ASSERT_EQ(truth.m_matched, sculpt.FaceCount());

        // Turned about a random axis, mirrored on even seeds, scaled and shifted.
        Lehmer rng(seed * 31 + (row.cube ? 7 : 0));
        // Angles for turns about z, x and z again, which together reach any orientation: the outer
        // two run up to 6.27, just short of a full turn, the middle one to 3.13, just short of a
        // half.
        const double a = 0.01 * rng.Below(628), b = 0.01 * rng.Below(314),
                     c = 0.01 * rng.Below(628);
        const double za[9] = { std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1 };
        const double xb[9] = { 1, 0, 0, 0, std::cos(b), -std::sin(b), 0, std::sin(b), std::cos(b) };
        const double zc[9] = { std::cos(c), -std::sin(c), 0, std::sin(c), std::cos(c), 0, 0, 0, 1 };
        SimilarityTransform turn;
        double t[9] = {};
        for (int32_t i = 0; i < 3; ++i) {
            for (int32_t j = 0; j < 3; ++j) {
                for (int32_t k = 0; k < 3; ++k)
                    t[3 * i + j] += za[3 * i + k] * xb[3 * k + j];
            }
        }
        for (int32_t i = 0; i < 3; ++i) {
            for (int32_t j = 0; j < 3; ++j) {
                turn.rotation[3 * i + j] = 0.0;
                for (int32_t k = 0; k < 3; ++k)
                    turn.rotation[3 * i + j] += t[3 * i + k] * zc[3 * k + j];
                // Negating the first column flips x before the rotation and makes the determinant
                // -1, a reflection that no rotation can imitate.
                if (seed % 2 == 0 && j == 0)
                    turn.rotation[3 * i + j] = -turn.rotation[3 * i + j];
            }
        }
        // From 0.5 to 3 in steps of 0.5, so never zero.
        turn.scale = 0.5 + 0.5 * rng.Below(6);
        turn.translation[0] = 2.0;
        turn.translation[1] = -1.0 * rng.Below(5);
        // Only the sculpt moves. The UV file stays where `truth` was taken, and neither file's
        // faces are renumbered.
        WriteBytes(sculptPath,
            MoveVertices(ReadBytes(sculptPath), [&](ObjPoint p) { return turn.Apply(p); }));

        CPolyMatch match;
        ASSERT_TRUE(
            ReadAndMatchPolyPair(sculptPath, uvPath, kPreserveTolerance, sculpt, uv, match));
        TopologyOutcome outcome;
        // Starts from the position match just made and completes it in place.
        ASSERT_TRUE(FollowMesh(sculpt, uv, kPreserveTolerance, match, outcome));
        const std::string where = std::string(row.name) + " seed " + std::to_string(seed);
        EXPECT_TRUE(outcome.transformFound) << where;
        EXPECT_EQ(outcome.transform.reflected, seed % 2 == 0) << where;
        EXPECT_EQ(match.m_matched, sculpt.FaceCount()) << where;
        for (int32_t f = 0; f < sculpt.FaceCount(); ++f) {
            // The count above is only an EXPECT, so this loop also runs when some faces stayed
            // unpaired.
            if (match.m_faces[f].pairing < 0)
                continue;
            ASSERT_EQ(match.m_faces[f].uvFace, truth.m_faces[f].uvFace) << where << " face " << f;
            ASSERT_EQ(match.m_faces[f].pairing, truth.m_faces[f].pairing) << where << " face " << f;
        }
        // The principal axes alone leave it open.
        SimilarityTransform alone;
        // Printed for information, not asserted: either answer lets the test pass.
        std::printf("%s: principal axes alone %s\n", where.c_str(),
            FindSimilarity(sculpt, uv, kPreserveTolerance, alone) ? "found it" : "found none");
    }
}

const RoundCase kRoundCases[] = { { "sphere", false }, { "cube", true } };

INSTANTIATE_TEST_SUITE_P(Shapes, RoundModelTest, testing::ValuesIn(kRoundCases),
    [](const testing::TestParamInfo<RoundCase>& row) { return std::string(row.param.name); });

} // namespace
