#include "preserve/typical_edge.h"

#include "framework/array.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool IsFinite(const ObjPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The length from a to b, both finite, without overflow in its squares and without the
// library's hypot (whose last bit differs between platforms): only the correctly rounded
// operations. Infinite only when the length itself is beyond the largest double.
double Distance(const ObjPoint& a, const ObjPoint& b)
{
    // Halves, so that no difference of two finite coordinates overflows.
    const double d[3] = { a.x * 0.5 - b.x * 0.5, a.y * 0.5 - b.y * 0.5, a.z * 0.5 - b.z * 0.5 };
    const double largest = std::max({ std::fabs(d[0]), std::fabs(d[1]), std::fabs(d[2]) });
    if (largest == 0.0)
        return 0.0;
    double sum = 0.0;
    for (const double c : d)
        sum += (c / largest) * (c / largest);
    return 2.0 * (largest * std::sqrt(sum));
}

} // namespace

double TypicalEdge(const CPolyMesh& mesh)
{
    const int32_t faces = mesh.FaceCount();
    if (faces == 0)
        return 0.0;
    const int32_t stride = faces > kTypicalEdgeFaces ? faces / kTypicalEdgeFaces : 1;
    const int32_t* starts = mesh.m_faceStarts.GetData();
    const int32_t* vertices = mesh.m_cornerVertices.GetData();
    const ObjPoint* positions = mesh.m_positions.GetData();
    CArray<double> shortest;
    shortest.SetSizeForOverwrite((faces - 1) / stride + 1);
    double* kept = shortest.GetData();
    double* end = kept;
    constexpr double kNone = std::numeric_limits<double>::infinity();
    for (int32_t f = 0; f < faces; f += stride) {
        const int32_t first = starts[f];
        const int32_t n = starts[f + 1] - first;
        // An infinite distance is kept apart from none at all.
        double least = kNone;
        bool any = false;
        for (int32_t i = 0; i < n; ++i) {
            const ObjPoint& a = positions[vertices[first + i]];
            if (!IsFinite(a))
                continue;
            for (int32_t step = 1; step <= (n >= 4 ? 2 : 1); ++step) {
                const ObjPoint& b = positions[vertices[first + (i + step) % n]];
                if (!IsFinite(b))
                    continue;
                const double length = Distance(a, b);
                if (length > 0.0) {
                    least = std::min(least, length);
                    any = true;
                }
            }
        }
        if (any)
            *end++ = least;
    }
    if (end == kept)
        return 0.0;
    // The upper median of an even count: one of the distances itself, never a mean of two.
    double* middle = kept + (end - kept) / 2;
    std::nth_element(kept, middle, end);
    return *middle;
}
