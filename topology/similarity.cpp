#include "topology/similarity.h"

#include "framework/array.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

struct Moments {
    double centre[3] = { 0.0, 0.0, 0.0 };
    // Covariance, row by row.
    double spread[9] = {};
};

// Over the corners, so that two files of one model weigh every vertex alike whatever loose
// vertices either holds.
Moments CornerMoments(const CPolyMesh& mesh)
{
    Moments m;
    const int32_t corners = mesh.m_cornerVertices.GetCount();
    if (corners == 0)
        return m;
    const ObjPoint* points = mesh.m_positions.GetData();
    const int32_t* vertices = mesh.m_cornerVertices.GetData();
    for (int32_t c = 0; c < corners; ++c) {
        const ObjPoint& p = points[vertices[c]];
        m.centre[0] += p.x;
        m.centre[1] += p.y;
        m.centre[2] += p.z;
    }
    for (double& x : m.centre)
        x /= corners;
    for (int32_t c = 0; c < corners; ++c) {
        const ObjPoint& p = points[vertices[c]];
        const double d[3] = { p.x - m.centre[0], p.y - m.centre[1], p.z - m.centre[2] };
        for (int32_t i = 0; i < 3; ++i) {
            for (int32_t j = 0; j < 3; ++j)
                m.spread[3 * i + j] += d[i] * d[j];
        }
    }
    for (double& x : m.spread)
        x /= corners;
    return m;
}

// Eigenvectors of a symmetric 3x3 matrix by Jacobi rotations: columns of `vectors`, in
// decreasing order of their eigenvalues.
void Eigen(const double (&matrix)[9], double (&vectors)[9], double (&values)[3])
{
    double a[3][3];
    double v[3][3] = { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
    for (int32_t i = 0; i < 3; ++i) {
        for (int32_t j = 0; j < 3; ++j)
            a[i][j] = matrix[3 * i + j];
    }
    for (int32_t sweep = 0; sweep < 64; ++sweep) {
        const double off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
        const double diagonal = a[0][0] * a[0][0] + a[1][1] * a[1][1] + a[2][2] * a[2][2];
        if (off <= 1e-30 * diagonal || off == 0.0)
            break;
        for (int32_t p = 0; p < 2; ++p) {
            for (int32_t q = p + 1; q < 3; ++q) {
                if (a[p][q] == 0.0)
                    continue;
                const double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
                const double t = (theta >= 0 ? 1.0 : -1.0)
                    / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0);
                const double s = t * c;
                for (int32_t k = 0; k < 3; ++k) {
                    const double akp = a[k][p];
                    const double akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (int32_t k = 0; k < 3; ++k) {
                    const double apk = a[p][k];
                    const double aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                for (int32_t k = 0; k < 3; ++k) {
                    const double vkp = v[k][p];
                    const double vkq = v[k][q];
                    v[k][p] = c * vkp - s * vkq;
                    v[k][q] = s * vkp + c * vkq;
                }
            }
        }
    }
    int32_t order[3] = { 0, 1, 2 };
    std::sort(order, order + 3, [&](int32_t x, int32_t y) { return a[x][x] > a[y][y]; });
    for (int32_t col = 0; col < 3; ++col) {
        values[col] = a[order[col]][order[col]];
        for (int32_t row = 0; row < 3; ++row)
            vectors[3 * row + col] = v[row][order[col]];
    }
}

// The sculpt's vertices in cells of the tolerance's size, for the sample's look-ups: an
// open-addressed table of cell keys, each slot one vertex (a cell's vertices in a run of
// slots).
class CPointLookup {
public:
    CPointLookup(const CPolyMesh& mesh, double tolerance)
        : m_points(mesh.m_positions.GetData())
        , m_tolerance(tolerance)
        , m_cell(tolerance > 0.0 ? tolerance : 1e-12)
    {
        const int32_t count = mesh.m_positions.GetCount();
        int32_t size = 16;
        while (size < 2 * count && size < (1 << 30))
            size *= 2;
        m_mask = static_cast<uint32_t>(size - 1);
        m_slots.SetSizeForOverwrite(size);
        std::fill(m_slots.GetData(), m_slots.GetData() + size, -1);
        for (int32_t v = 0; v < count; ++v) {
            const ObjPoint& p = m_points[v];
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                continue;
            uint32_t slot = Hash(Cell(p.x), Cell(p.y), Cell(p.z)) & m_mask;
            while (m_slots[static_cast<int32_t>(slot)] >= 0)
                slot = (slot + 1) & m_mask;
            m_slots[static_cast<int32_t>(slot)] = v;
        }
    }

    // Whether some vertex lies within the tolerance of `p` in every coordinate.
    bool Near(const ObjPoint& p) const
    {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return false;
        const int64_t x = Cell(p.x), y = Cell(p.y), z = Cell(p.z);
        for (int64_t dx = -1; dx <= 1; ++dx) {
            for (int64_t dy = -1; dy <= 1; ++dy) {
                for (int64_t dz = -1; dz <= 1; ++dz) {
                    uint32_t slot = Hash(x + dx, y + dy, z + dz) & m_mask;
                    for (int32_t v; (v = m_slots[static_cast<int32_t>(slot)]) >= 0;
                         slot = (slot + 1) & m_mask) {
                        const ObjPoint& q = m_points[v];
                        if (std::fabs(q.x - p.x) <= m_tolerance
                            && std::fabs(q.y - p.y) <= m_tolerance
                            && std::fabs(q.z - p.z) <= m_tolerance)
                            return true;
                    }
                }
            }
        }
        return false;
    }

private:
    int64_t Cell(double x) const
    {
        const double c = std::floor(x / m_cell);
        // Far cells fold onto the edge ones: they are checked against the point itself.
        return static_cast<int64_t>(std::clamp(c, -1e15, 1e15));
    }
    static uint32_t Hash(int64_t x, int64_t y, int64_t z)
    {
        uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ULL;
        h ^= static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4FULL;
        h ^= static_cast<uint64_t>(z) * 0x165667B19E3779F9ULL;
        return static_cast<uint32_t>(h ^ (h >> 29));
    }

    const ObjPoint* m_points;
    double m_tolerance;
    double m_cell;
    uint32_t m_mask = 0;
    CArray<int32_t> m_slots;
};

double Determinant(const double (&m)[9])
{
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6])
        + m[2] * (m[3] * m[7] - m[4] * m[6]);
}

} // namespace

bool FindSimilarity(
    const CPolyMesh& sculpt, const CPolyMesh& uv, double tolerance, SimilarityTransform& found)
{
    const int32_t uvCorners = uv.m_cornerVertices.GetCount();
    if (sculpt.m_cornerVertices.GetCount() == 0 || uvCorners == 0)
        return false;
    const Moments s = CornerMoments(sculpt);
    const Moments u = CornerMoments(uv);
    const double uvSpread = u.spread[0] + u.spread[4] + u.spread[8];
    const double sculptSpread = s.spread[0] + s.spread[4] + s.spread[8];
    if (!(uvSpread > 0.0) || !(sculptSpread > 0.0) || !std::isfinite(uvSpread)
        || !std::isfinite(sculptSpread))
        return false;
    const double scale = std::sqrt(sculptSpread / uvSpread);
    double sAxes[9], uAxes[9], sValues[3], uValues[3];
    Eigen(s.spread, sAxes, sValues);
    Eigen(u.spread, uAxes, uValues);

    // A sample of the UV file's corners spread over the file.
    constexpr int32_t kSample = 2048;
    const int32_t step = uvCorners > kSample ? uvCorners / kSample : 1;
    const CPointLookup lookup(sculpt, tolerance);
    const ObjPoint* uvPoints = uv.m_positions.GetData();
    const int32_t* uvVertices = uv.m_cornerVertices.GetData();

    int32_t bestHits = 0;
    int32_t samples = 0;
    for (int32_t c = 0; c < uvCorners; c += step)
        ++samples;
    static const int32_t kPermutations[6][3]
        = { { 0, 1, 2 }, { 0, 2, 1 }, { 1, 0, 2 }, { 1, 2, 0 }, { 2, 0, 1 }, { 2, 1, 0 } };
    for (const auto& perm : kPermutations) {
        for (int32_t signs = 0; signs < 8; ++signs) {
            // rotation = S * P * D * U^T: the UV axis perm[k] onto the sculpt axis k.
            SimilarityTransform t;
            t.scale = scale;
            for (int32_t i = 0; i < 3; ++i) {
                for (int32_t j = 0; j < 3; ++j) {
                    double sum = 0.0;
                    for (int32_t k = 0; k < 3; ++k) {
                        const double sign = (signs >> k & 1) != 0 ? -1.0 : 1.0;
                        sum += sAxes[3 * i + k] * sign * uAxes[3 * j + perm[k]];
                    }
                    t.rotation[3 * i + j] = sum;
                }
            }
            t.reflected = Determinant(t.rotation) < 0.0;
            const ObjPoint centre { u.centre[0], u.centre[1], u.centre[2] };
            t.translation[0] = 0.0;
            t.translation[1] = 0.0;
            t.translation[2] = 0.0;
            const ObjPoint moved = t.Apply(centre);
            t.translation[0] = s.centre[0] - moved.x;
            t.translation[1] = s.centre[1] - moved.y;
            t.translation[2] = s.centre[2] - moved.z;
            int32_t hits = 0;
            for (int32_t c = 0; c < uvCorners; c += step)
                hits += lookup.Near(t.Apply(uvPoints[uvVertices[c]])) ? 1 : 0;
            if (hits > bestHits) {
                bestHits = hits;
                found = t;
            }
        }
    }
    // A fair share: an eighth of the sample, and more than a handful of corners.
    return bestHits * 8 >= samples && bestHits >= std::min(samples, 8);
}
