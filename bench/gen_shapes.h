// Surfaces of veltrano-gen other than the cube-sphere, made to find the worst cases of the
// face matching: a pole and a flat grid. Positions in whole millionths, three per vertex.
#pragma once

#include "bench/gen_surface.h"

#include <memory>

// `quads` quads (at least 3) around one vertex, each written from it: the vertex 0 at the
// apex, the others on two squares around it (1000 and 2000 units across at most, so that
// neighbours lie far apart even at millions of quads).
std::unique_ptr<GenSurface> MakePole(int32_t quads);
std::vector<int32_t> PolePositions(int32_t quads);

// A width x height grid of quads (width even) over [-1, 1]^2, every z the same.
std::unique_ptr<GenSurface> MakeFlatGrid(int32_t width, int32_t height);
std::vector<int32_t> FlatGridPositions(int32_t width, int32_t height);
