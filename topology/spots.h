// Vertices that stand on one spot: a file may cut its mesh at a seam with two vertices of
// equal position where the other file has one, so the walk compares spots, not numbers.
#pragma once

#include "framework/array.h"
#include "preserve/mesh.h"

#include <cstdint>

// spot[v] is the first vertex (in file order) whose position equals v's exactly (zeros of
// either sign alike; a coordinate that is not a number equals nothing). Linear in the
// vertices: one hash table of the distinct positions.
void FindSpots(const CPolyMesh& mesh, CArray<int32_t>& spot);
