// veltrano-gen's two writers: the sculpt file as a sculpting program exports it and the UV
// source as another package would write the same mesh (see gen_obj.cpp for the forms).
#pragma once

#include "bench/gen_surface.h"

#include <cstdint>
#include <vector>

// A surface with its positions (those of its vertices, then any loose ones) and faces.
struct GenMesh {
    const GenSurface& surface;
    std::vector<int32_t> positions;
    std::vector<GenFace> faces;
    const char* shapeName; // null for the ordinary surface

    int32_t VertexCount() const { return static_cast<int32_t>(positions.size() / 3); }
};

// Each writes its file whole; false when it cannot be opened or did not take every byte.
bool WriteSculpt(const char* path, const GenMesh& mesh, uint64_t seed);
// Draws the UV and face order and each face's rotation from `rng`; in the package form
// (`package`, see GenOptions) also the vertex order and each face's reversal and omission
// from `packageRng`. `triangulated` writes each face as the fan of triangles from its first
// corner as written (so its rotation chooses the diagonals), drawing nothing more.
bool WriteSource(const char* path, const GenMesh& mesh, uint64_t seed, SplitMix64& rng,
    bool package, SplitMix64& packageRng, bool triangulated = false);
