// The picture's input for the keep-everything mode, from its two meshes and their match.
#pragma once

#include "preserve/match.h"
#include "preserve/mesh.h"
#include "preview/preview_input.h"
#include "topology/mesh_walk.h"

// Positions are the sculpt's (in float) and texture coordinates the UV file's, whose
// "vt" lines the output carries; every face keeps its corners, and a face that took UVs
// carries the texture indices it is written with, one that did not none. `sources` (one per
// sculpt face, or null when the mesh was not followed) marks the faces found through the mesh.
void BuildPreservePreviewInput(const CPolyMesh& sculpt, const CPolyMesh& uv,
    const CPolyMatch& match, PreviewInput& input, const CArray<FaceSource>* sources = nullptr);
