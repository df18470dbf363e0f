// Straightforward reference implementations, written the obvious way and kept out of the
// product: the fast code is tested and benchmarked against them.
#pragma once

#include "mesh/obj_mesh.h"

#include <string>

// The matching double loop, literally: every sculpt face against every UV-source face in
// order, through checked access, stopping at the first coinciding one.
int32_t MergeUVsLiteral(const CObjMesh& sculpt, const CObjMesh& uvSource, CObjMesh& merged,
                        float tolerance);
