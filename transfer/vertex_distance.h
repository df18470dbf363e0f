// The distance of face matching. The matcher's candidate index and its coincidence test
// both decide through it, so both see the very same sum and can never disagree.
#pragma once

#include "mesh/obj_mesh.h"

#include <cmath>

// Summed as ((dx² + dy²) + dz²) in double precision: the order is part of the result.
inline double SquaredDistance(const ObjVec3& p, const ObjVec3& q)
{
    const double dx = static_cast<double>(p.x) - static_cast<double>(q.x);
    const double dy = static_cast<double>(p.y) - static_cast<double>(q.y);
    const double dz = static_cast<double>(p.z) - static_cast<double>(q.z);
    return (dx * dx + dy * dy) + dz * dz;
}

// Euclidean distance in double precision.
inline double VertexDistance(const ObjVec3& p, const ObjVec3& q)
{
    return std::sqrt(SquaredDistance(p, q));
}
