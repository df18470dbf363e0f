// A similarity transform: one uniform scale, a rotation with or without a reflection, and a
// translation, as FindSimilarity finds it and the report prints it.
#pragma once

#include "preserve/mesh.h"

// p' = scale * rotation * p + translation, the rotation row by row; reflected when its
// determinant is -1.
struct SimilarityTransform {
    double scale = 1.0;
    double rotation[9] = { 1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0 };
    double translation[3] = { 0.0, 0.0, 0.0 };
    bool reflected = false;

    // By value: the result may be written over the point it is made from.
    ObjPoint Apply(ObjPoint p) const
    {
        const double* r = rotation;
        return { scale * (r[0] * p.x + r[1] * p.y + r[2] * p.z) + translation[0],
            scale * (r[3] * p.x + r[4] * p.y + r[5] * p.z) + translation[1],
            scale * (r[6] * p.x + r[7] * p.y + r[8] * p.z) + translation[2] };
    }
};
