// How far apart a sculpt's faces stand, which a given tolerance is judged against. A face
// and its neighbour across an edge share two corners and stand about an edge apart at the
// others: once the tolerance nears half an edge, corners find their neighbours' spots as
// well as their own and faces may take the UVs of faces they do not lie on; a quarter
// leaves room for faces of uneven size.
#pragma once

#include "preserve/mesh.h"

// The sculpt's typical edge: the median, over its faces, of each face's shortest edge or
// short diagonal (the distance between corners one or two apart around it; two apart only
// from four corners up). The diagonal counts because a sliver (a long quad whose two far
// corners nearly touch, as around a pole) fits its neighbour once the tolerance reaches
// that diagonal, however long its edges. Linear in the mesh: on a mesh of more than
// kTypicalEdgeFaces faces the median is that of kTypicalEdgeFaces (to twice as many) faces
// at an even stride, found by a selection (std::nth_element), so that a million faces cost
// a few hundred microseconds. Distances of 0 (a doubled corner) and those to a corner that
// is not finite are left out, and so are faces with no distance left: they say nothing of
// how far faces stand apart. 0 when no face is left (no faces, or every face collapsed);
// infinite for distances beyond the largest double. The same on every platform.
inline constexpr int32_t kTypicalEdgeFaces = 1 << 14;
double TypicalEdge(const CPolyMesh& mesh);

// The largest tolerance that may be given for a sculpt whose typical edge is `typicalEdge`:
// a quarter of it. Any tolerance when the edge is 0 (nothing stands apart to be confused).
inline constexpr double kToleranceShareOfEdge = 0.25;
inline bool ToleranceFitsEdges(double tolerance, double typicalEdge)
{
    return typicalEdge == 0.0 || tolerance <= typicalEdge * kToleranceShareOfEdge;
}
