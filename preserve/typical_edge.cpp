#include "preserve/typical_edge.h"

#include "framework/array.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsFinite(const ObjPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The length from a to b, both finite, without overflow in its squares and without the
// library's hypot (whose last bit differs between platforms): only the correctly rounded
// operations. Infinite only when the length itself is beyond the largest double.
double EdgeLength(const ObjPoint& a, const ObjPoint& b)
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
    int32_t corners = 0;
    for (int32_t f = 0; f < faces; f += stride)
        corners += starts[f + 1] - starts[f];
    CArray<double> lengths;
    lengths.SetSizeForOverwrite(corners);
    double* kept = lengths.GetData();
    double* end = kept;
    for (int32_t f = 0; f < faces; f += stride) {
        const int32_t first = starts[f];
        const int32_t last = starts[f + 1];
        for (int32_t c = first; c < last; ++c) {
            const ObjPoint& a = positions[vertices[c]];
            const ObjPoint& b = positions[vertices[c + 1 < last ? c + 1 : first]];
            if (!IsFinite(a) || !IsFinite(b))
                continue;
            const double length = EdgeLength(a, b);
            if (length > 0.0)
                *end++ = length;
        }
    }
    if (end == kept)
        return 0.0;
    // The upper median of an even count: one of the lengths itself, never a mean of two.
    double* middle = kept + (end - kept) / 2;
    std::nth_element(kept, middle, end);
    return *middle;
}
