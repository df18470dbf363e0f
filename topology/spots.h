// Vertices that stand on one spot: a file may cut its mesh at a seam with two vertices of
// equal position where the other file has one, so the walk compares spots, not numbers.
#pragma once

#include "framework/array.h"
#include "preserve/mesh.h"

#include <cstdint>

// spot[v] is the first vertex (in file order) whose position equals v's exactly (zeros of
// either sign alike; a coordinate that is not a number equals nothing). Linear in the
// vertices: one hash table of the distinct positions. `spot` is sized here unless it holds one
// entry per vertex already, and `table` (may be null) is the table's storage, sized here
// unless it holds at least SpotTableSize entries, a power of two: a caller that runs this on
// another thread sizes both first, so that their memory comes from the caller's own pool.
void FindSpots(const CPolyMesh& mesh, CArray<int32_t>& spot, CArray<int32_t>* table = nullptr);
int32_t SpotTableSize(int32_t vertices);
