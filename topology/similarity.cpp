#include "topology/similarity.h"

#include "common/counting_sort.h"
#include "framework/array.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

struct Moments {
    double centre[3] = { 0.0, 0.0, 0.0 };
    // Covariance, row by row.
    double spread[9] = {};
};

// Over the vertices that faces use, each once: loose vertices and the way either file cut
// its faces weigh nothing.
Moments VertexMoments(const CPolyMesh& mesh)
{
    Moments m;
    const int32_t vertexCount = mesh.m_positions.GetCount();
    CArray<uint8_t> usedVertices;
    usedVertices.SetSize(vertexCount);
    uint8_t* used = usedVertices.GetData();
    const int32_t* vertices = mesh.m_cornerVertices.GetData();
    for (int32_t c = 0; c < mesh.m_cornerVertices.GetCount(); ++c)
        used[vertices[c]] = 1;
    const ObjPoint* points = mesh.m_positions.GetData();
    int32_t count = 0;
    for (int32_t v = 0; v < vertexCount; ++v) {
        if (used[v] == 0)
            continue;
        ++count;
        m.centre[0] += points[v].x;
        m.centre[1] += points[v].y;
        m.centre[2] += points[v].z;
    }
    if (count == 0)
        return m;
    for (double& x : m.centre)
        x /= count;
    for (int32_t v = 0; v < vertexCount; ++v) {
        if (used[v] == 0)
            continue;
        const ObjPoint& p = points[v];
        const double d[3] = { p.x - m.centre[0], p.y - m.centre[1], p.z - m.centre[2] };
        for (int32_t i = 0; i < 3; ++i) {
            for (int32_t j = 0; j < 3; ++j)
                m.spread[3 * i + j] += d[i] * d[j];
        }
    }
    for (double& x : m.spread)
        x /= count;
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

// The sculpt's vertices in cubic cells, for the sample's look-ups: cells hashed onto
// buckets, each bucket's vertices listed by a counting sort, so the build is linear
// whatever the shape. A look-up reads at most kScanned vertices of each cell it visits:
// a spot holding many vertices costs no more than a few, and the score of a candidate
// only steers the choice, which the position match under it then checks exactly.
class CPointLookup {
public:
    CPointLookup(const CPolyMesh& mesh, double cell)
        : m_points(mesh.m_positions.GetData())
        , m_cell(cell > 0.0 ? cell : 1e-12)
    {
        const int32_t count = mesh.m_positions.GetCount();
        int32_t size = 16;
        while (size < count && size < (1 << 30))
            size *= 2;
        m_mask = static_cast<uint32_t>(size - 1);
        m_starts.SetSize(size + 1);
        const auto bucketOf = [&](int32_t v, auto&& key) {
            const ObjPoint& p = m_points[v];
            if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
                key(static_cast<int32_t>(Hash(Cell(p.x), Cell(p.y), Cell(p.z)) & m_mask));
        };
        const int32_t listed = CountByKey(count, m_starts.GetData(), size, bucketOf);
        m_listed.SetSizeForOverwrite(listed);
        PlaceByKey(count, m_starts.GetData(), size, m_listed.GetData(), bucketOf,
            [](int32_t v) { return v; });
    }

    // The vertex nearest to `p` (by the largest coordinate difference) within `radius`, at
    // most the cell's size, or -1.
    int32_t Nearest(const ObjPoint& p, double radius) const
    {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return -1;
        const int64_t x = Cell(p.x), y = Cell(p.y), z = Cell(p.z);
        int32_t best = -1;
        double bestDistance = radius;
        const int32_t* starts = m_starts.GetData();
        const int32_t* listed = m_listed.GetData();
        for (int64_t dx = -1; dx <= 1; ++dx) {
            for (int64_t dy = -1; dy <= 1; ++dy) {
                for (int64_t dz = -1; dz <= 1; ++dz) {
                    const auto bucket = static_cast<int32_t>(Hash(x + dx, y + dy, z + dz) & m_mask);
                    const int32_t end = std::min(starts[bucket + 1], starts[bucket] + kScanned);
                    for (int32_t n = starts[bucket]; n < end; ++n) {
                        const ObjPoint& q = m_points[listed[n]];
                        const double d = std::max(
                            { std::fabs(q.x - p.x), std::fabs(q.y - p.y), std::fabs(q.z - p.z) });
                        if (d <= bestDistance) {
                            bestDistance = d;
                            best = listed[n];
                        }
                    }
                }
            }
        }
        return best;
    }

private:
    static constexpr int32_t kScanned = 64;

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
    double m_cell;
    uint32_t m_mask = 0;
    CArray<int32_t> m_starts;
    CArray<int32_t> m_listed;
};

double Determinant(const double (&m)[9])
{
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6])
        + m[2] * (m[3] * m[7] - m[4] * m[6]);
}

} // namespace

// The centroids, and the rotation from the singular vectors of the cross-covariance.
bool FitSimilarity(const CArray<ObjPoint>& from, const CArray<ObjPoint>& to, bool reflected,
    SimilarityTransform& t)
{
    const int32_t n = from.GetCount();
    if (n < 3)
        return false;
    double mf[3] = {}, mt[3] = {};
    for (int32_t i = 0; i < n; ++i) {
        mf[0] += from[i].x, mf[1] += from[i].y, mf[2] += from[i].z;
        mt[0] += to[i].x, mt[1] += to[i].y, mt[2] += to[i].z;
    }
    for (int32_t k = 0; k < 3; ++k) {
        mf[k] /= n;
        mt[k] /= n;
    }
    // sigma = sum (to - mt)(from - mf)^T / n.
    double sigma[9] = {};
    double variance = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const double f[3] = { from[i].x - mf[0], from[i].y - mf[1], from[i].z - mf[2] };
        const double g[3] = { to[i].x - mt[0], to[i].y - mt[1], to[i].z - mt[2] };
        for (int32_t r = 0; r < 3; ++r) {
            for (int32_t c = 0; c < 3; ++c)
                sigma[3 * r + c] += g[r] * f[c] / n;
        }
        variance += (f[0] * f[0] + f[1] * f[1] + f[2] * f[2]) / n;
    }
    if (!(variance > 0.0))
        return false;
    // sigma = U D V^T: V and D^2 from sigma^T sigma, U from sigma V / D.
    double product[9] = {};
    for (int32_t r = 0; r < 3; ++r) {
        for (int32_t c = 0; c < 3; ++c) {
            for (int32_t k = 0; k < 3; ++k)
                product[3 * r + c] += sigma[3 * k + r] * sigma[3 * k + c];
        }
    }
    double v[9], values[3];
    Eigen(product, v, values);
    double d[3], uvec[9];
    for (int32_t c = 0; c < 3; ++c) {
        d[c] = std::sqrt(std::max(values[c], 0.0));
        for (int32_t r = 0; r < 3; ++r) {
            double sum = 0.0;
            for (int32_t k = 0; k < 3; ++k)
                sum += sigma[3 * r + k] * v[3 * k + c];
            uvec[3 * r + c] = d[c] > 0.0 ? sum / d[c] : 0.0;
        }
    }
    if (!(d[1] > 1e-12 * d[0]))
        return false;
    // The third left vector from the first two when the points lie in a plane.
    if (!(d[2] > 1e-9 * d[0])) {
        uvec[2] = uvec[3] * uvec[7] - uvec[6] * uvec[4];
        uvec[5] = uvec[6] * uvec[1] - uvec[0] * uvec[7];
        uvec[8] = uvec[0] * uvec[4] - uvec[3] * uvec[1];
    }
    const double signU = Determinant(uvec) < 0.0 ? -1.0 : 1.0;
    const double signV = Determinant(v) < 0.0 ? -1.0 : 1.0;
    const double third = (reflected ? -1.0 : 1.0) * signU * signV;
    for (int32_t r = 0; r < 3; ++r) {
        for (int32_t c = 0; c < 3; ++c) {
            t.rotation[3 * r + c] = uvec[3 * r + 0] * v[3 * c + 0] + uvec[3 * r + 1] * v[3 * c + 1]
                + third * uvec[3 * r + 2] * v[3 * c + 2];
        }
    }
    t.reflected = reflected;
    t.scale = (d[0] + d[1] + third * d[2]) / variance;
    if (!(t.scale > 0.0))
        return false;
    const ObjPoint centre { mf[0], mf[1], mf[2] };
    t.translation[0] = t.translation[1] = t.translation[2] = 0.0;
    const ObjPoint moved = t.Apply(centre);
    t.translation[0] = mt[0] - moved.x;
    t.translation[1] = mt[1] - moved.y;
    t.translation[2] = mt[2] - moved.z;
    return true;
}

namespace {

// Whether the part of the UV model that `t` lays on the sculpt (the sample's corners that
// land within the tolerance) is its own turn or mirror image there: a turn or mirror about
// its centre along its principal axes, then t, lays nearly all of it on sculpt vertices
// again, a tenth or more on others. Then t and t after that turn lay the same corners on the
// sculpt, each corner on another's place, and which is meant cannot be told from the geometry. (A
// turn that keeps every corner where it was, a flat part's mirror in its own plane, changes
// nothing.)
bool SelfSimilar(const CArray<ObjPoint>& sample, const SimilarityTransform& t,
    const CPointLookup& sculptLookup, double tolerance)
{
    CArray<ObjPoint> laid;
    for (int32_t n = 0; n < sample.GetCount(); ++n) {
        if (sculptLookup.Nearest(t.Apply(sample[n]), tolerance) >= 0)
            laid.AddDoubling(sample[n]);
    }
    const int32_t count = laid.GetCount();
    // Asked only of a transform that lays a handful of corners or more.
    assert(count >= 3);
    double centre[3] = {};
    for (int32_t n = 0; n < count; ++n) {
        centre[0] += laid[n].x / count;
        centre[1] += laid[n].y / count;
        centre[2] += laid[n].z / count;
    }
    double spread[9] = {};
    for (int32_t n = 0; n < count; ++n) {
        const double d[3] = { laid[n].x - centre[0], laid[n].y - centre[1], laid[n].z - centre[2] };
        for (int32_t i = 0; i < 3; ++i) {
            for (int32_t j = 0; j < 3; ++j)
                spread[3 * i + j] += d[i] * d[j] / count;
        }
    }
    double axes[9], values[3];
    Eigen(spread, axes, values);
    static const int32_t kPermutations[6][3]
        = { { 0, 1, 2 }, { 0, 2, 1 }, { 1, 0, 2 }, { 1, 2, 0 }, { 2, 0, 1 }, { 2, 1, 0 } };
    for (const auto& perm : kPermutations) {
        for (int32_t signs = 0; signs < 8; ++signs) {
            if (perm[0] == 0 && perm[1] == 1 && signs == 0)
                continue;
            // axes * (signed permutation) * axes^T, about the centre.
            double m[9];
            for (int32_t i = 0; i < 3; ++i) {
                for (int32_t j = 0; j < 3; ++j) {
                    double sum = 0.0;
                    for (int32_t k = 0; k < 3; ++k) {
                        const double sign = (signs >> k & 1) != 0 ? -1.0 : 1.0;
                        sum += axes[3 * i + k] * sign * axes[3 * j + perm[k]];
                    }
                    m[3 * i + j] = sum;
                }
            }
            int32_t landed = 0;
            int32_t moved = 0;
            // Given up at the first tenth that lands nowhere: most turns of most models.
            for (int32_t n = 0; n < count && (n - landed) * 10 <= count; ++n) {
                const double d[3]
                    = { laid[n].x - centre[0], laid[n].y - centre[1], laid[n].z - centre[2] };
                // Both laid on the sculpt, whose vertices are looked up already.
                const ObjPoint q = t.Apply({ centre[0] + m[0] * d[0] + m[1] * d[1] + m[2] * d[2],
                    centre[1] + m[3] * d[0] + m[4] * d[1] + m[5] * d[2],
                    centre[2] + m[6] * d[0] + m[7] * d[1] + m[8] * d[2] });
                if (sculptLookup.Nearest(q, tolerance) < 0)
                    continue;
                ++landed;
                const ObjPoint p = t.Apply(laid[n]);
                moved += std::max(
                             { std::fabs(q.x - p.x), std::fabs(q.y - p.y), std::fabs(q.z - p.z) })
                        > tolerance
                    ? 1
                    : 0;
            }
            if (landed * 10 >= count * 9 && moved * 10 >= count)
                return true;
        }
    }
    return false;
}

} // namespace

bool FindSimilarity(const CPolyMesh& sculpt, const CPolyMesh& uv, double tolerance,
    SimilarityTransform& found, const SimilarityCandidates& others)
{
    const int32_t uvCorners = uv.m_cornerVertices.GetCount();
    if (sculpt.m_cornerVertices.GetCount() == 0 || uvCorners == 0)
        return false;
    const Moments s = VertexMoments(sculpt);
    const Moments u = VertexMoments(uv);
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
    const ObjPoint* uvPoints = uv.m_positions.GetData();
    const int32_t* uvVertices = uv.m_cornerVertices.GetData();
    CArray<ObjPoint> sample;
    for (int32_t c = 0; c < uvCorners; c += step)
        sample.AddDoubling(uvPoints[uvVertices[c]]);
    const int32_t samples = sample.GetCount();

    // Every correspondence of the axes, each either way: 48 candidates, scored by how many
    // of every sixteenth of the sample land near the sculpt (a twentieth of its radius).
    const double radius = 0.05 * std::sqrt(sculptSpread);
    constexpr int32_t kKept = 4;
    // The principal axes' candidates first, then at most kMore of `more`'s.
    constexpr int32_t kMore = 8;
    // (And at most kMore of `near`'s, held only to the best.)
    SimilarityTransform kept[kKept + 2 * kMore];
    int32_t keptScores[kKept + 2 * kMore] = { -1, -1, -1, -1 };
    {
        const CPointLookup coarse(sculpt, radius);
        static const int32_t kPermutations[6][3]
            = { { 0, 1, 2 }, { 0, 2, 1 }, { 1, 0, 2 }, { 1, 2, 0 }, { 2, 0, 1 }, { 2, 1, 0 } };
        for (const auto& perm : kPermutations) {
            for (int32_t signs = 0; signs < 8; ++signs) {
                // The UV axis perm[k] onto the sculpt axis k, either way.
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
                const ObjPoint moved = t.Apply({ u.centre[0], u.centre[1], u.centre[2] });
                t.translation[0] = s.centre[0] - moved.x;
                t.translation[1] = s.centre[1] - moved.y;
                t.translation[2] = s.centre[2] - moved.z;
                int32_t score = 0;
                for (int32_t n = 0; n < samples; n += 16)
                    score += coarse.Nearest(t.Apply(sample[n]), radius) >= 0 ? 1 : 0;
                // Kept in decreasing order of score.
                for (int32_t k = 0; k < kKept; ++k) {
                    if (score > keptScores[k]) {
                        for (int32_t m = kKept - 1; m > k; --m) {
                            keptScores[m] = keptScores[m - 1];
                            kept[m] = kept[m - 1];
                        }
                        keptScores[k] = score;
                        kept[k] = t;
                        break;
                    }
                }
            }
        }
    }

    // Each kept candidate brought closer: the sample paired with its nearest sculpt vertices
    // within a radius that shrinks step by step, and the fit of those pairs taken, until most
    // of the sample lies within the tolerance or the radius reaches it.
    const CPointLookup exact(sculpt, std::max(tolerance, 1e-12));
    const auto exactHits = [&](const SimilarityTransform& t) {
        int32_t hits = 0;
        for (int32_t n = 0; n < samples; ++n)
            hits += exact.Nearest(t.Apply(sample[n]), tolerance) >= 0 ? 1 : 0;
        return hits;
    };
    int32_t hits[kKept + 2 * kMore] = {};
    for (int32_t k = 0; k < kKept; ++k)
        hits[k] = keptScores[k] > 0 ? exactHits(kept[k]) : 0;
    const auto settled = [&](int32_t k) { return hits[k] * 10 >= samples * 9; };
    CArray<ObjPoint> from;
    CArray<ObjPoint> to;
    const ObjPoint* sculptPoints = sculpt.m_positions.GetData();
    const double finest = std::max(tolerance, 1e-9 * std::sqrt(sculptSpread));
    // A candidate whose pairs fall below this share of the sample is given up: it cannot
    // come to the share a transform must reach.
    const auto lost = [&](int32_t pairs) { return pairs * 16 < samples; };
    // Candidates [begin, end) brought closer, from radius `widest` down.
    const auto bringCloser = [&](int32_t begin, int32_t end, double widest) {
        // Lookups are built over the whole sculpt, so only every eighth radius gets one of
        // its own size; the radii between use the last (a look-up visits the cells around a
        // point of any radius up to the cell's size).
        std::unique_ptr<CPointLookup> lookup;
        double cell = 0.0;
        for (double r = widest; r > finest; r *= 0.7) {
            bool open = false;
            for (int32_t k = begin; k < end; ++k)
                open = open || (keptScores[k] > 0 && !settled(k));
            if (!open)
                break;
            if (!lookup || r * 8.0 < cell) {
                lookup.reset();
                cell = r;
                lookup = std::make_unique<CPointLookup>(sculpt, cell);
            }
            for (int32_t k = begin; k < end; ++k) {
                if (keptScores[k] <= 0 || settled(k))
                    continue;
                // Twice at each radius: the first fit moves the pairs the second one uses.
                // While the radius is wide, where a look-up reads many vertices, every eighth
                // of the sample is enough to bring the candidate closer.
                const int32_t stride = r > 0.25 * radius ? 8 : 1;
                for (int32_t pass = 0; pass < 2 && keptScores[k] > 0; ++pass) {
                    from.RemoveAll();
                    to.RemoveAll();
                    for (int32_t n = 0; n < samples; n += stride) {
                        const int32_t near = lookup->Nearest(kept[k].Apply(sample[n]), r);
                        if (near < 0)
                            continue;
                        from.AddDoubling(sample[n]);
                        to.AddDoubling(sculptPoints[near]);
                    }
                    if (lost(from.GetCount() * stride)) {
                        keptScores[k] = 0;
                        break;
                    }
                    // A fit that shrinks or grows the model far from what the spreads say
                    // has paired the sample with a few vertices only: it would lay it all
                    // on one spot.
                    SimilarityTransform fitted;
                    if (FitSimilarity(from, to, kept[k].reflected, fitted)
                        && fitted.scale > 0.5 * scale && fitted.scale < 2.0 * scale)
                        kept[k] = fitted;
                }
                if (keptScores[k] > 0)
                    hits[k] = exactHits(kept[k]);
            }
        }
    };
    bringCloser(0, kKept, 4.0 * radius);
    int32_t keptCount = kKept;
    bool anySettled = false;
    for (int32_t k = 0; k < kKept; ++k)
        anySettled = anySettled || (keptScores[k] > 0 && settled(k));
    if (!anySettled && others.more) {
        CArray<SimilarityTransform> more;
        others.more(more);
        for (int32_t n = 0; n < more.GetCount() && keptCount < kKept + kMore; ++n) {
            kept[keptCount] = more[n];
            keptScores[keptCount] = 1;
            hits[keptCount] = exactHits(more[n]);
            ++keptCount;
        }
        // They were fitted to corresponding corners, so they lie close already: from a wide
        // radius, where they lay only part of the model, the first fit would pull them
        // towards the rest and off the part they lay.
        bringCloser(kKept, keptCount, 16.0 * finest);
    }

    // The one that lays most of the sample within the tolerance.
    int32_t bestHits = 0;
    int32_t best = -1;
    for (int32_t k = 0; k < keptCount; ++k) {
        if (keptScores[k] > 0 && hits[k] > bestHits) {
            bestHits = hits[k];
            best = k;
        }
    }
    // A fair share: an eighth of the sample, and more than a handful of corners.
    if (best < 0 || bestHits * 8 < samples || bestHits < std::min(samples, 8))
        return false;
    if (SelfSimilar(sample, kept[best], exact, tolerance))
        return false;
    // Another that lays half as much or more, a tenth of it on sculpt vertices the best
    // lays corners on, but other corners than the best lays there, makes the choice a
    // guess: the two lay one place of the sculpt differently (identical copies, or a part
    // its own turn). One that lays another place (a piece moved on its own) does not.
    CArray<int32_t> placesOfBest;
    for (int32_t n = 0; n < samples; ++n) {
        const int32_t v = exact.Nearest(kept[best].Apply(sample[n]), tolerance);
        if (v >= 0)
            placesOfBest.AddDoubling(v);
    }
    int32_t* places = placesOfBest.GetData();
    std::sort(places, places + placesOfBest.GetCount());
    // Laying only part, the best may have laid one of identical copies on another's place,
    // which candidates seeded there show.
    if (!settled(best) && others.near) {
        CArray<SimilarityTransform> near;
        others.near(placesOfBest, near);
        for (int32_t n = 0; n < near.GetCount() && n < kMore; ++n) {
            kept[keptCount] = near[n];
            keptScores[keptCount] = 1;
            hits[keptCount] = exactHits(near[n]);
            ++keptCount;
        }
    }
    for (int32_t k = 0; k < keptCount; ++k) {
        if (k == best || keptScores[k] <= 0 || hits[k] * 2 < bestHits)
            continue;
        int32_t elsewhere = 0;
        for (int32_t n = 0; n < samples; ++n) {
            const ObjPoint a = kept[best].Apply(sample[n]);
            const ObjPoint b = kept[k].Apply(sample[n]);
            const int32_t v = exact.Nearest(b, tolerance);
            if (v < 0
                || std::max({ std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z) })
                    <= tolerance)
                continue;
            elsewhere += std::binary_search(places, places + placesOfBest.GetCount(), v) ? 1 : 0;
        }
        if (elsewhere * 10 >= hits[k])
            return false;
    }
    found = kept[best];
    return true;
}
