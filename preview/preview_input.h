// What a picture of a conversion's result is drawn from, whichever mode made the result:
// positions, texture coordinates, and every face as a list of corners with a flag telling
// whether it found its UVs.
#pragma once

#include "framework/array.h"
#include "mesh/obj_mesh.h"

#include <cstdint>

// A corner's index into the positions, and into the texture coordinates or -1 when the
// corner carries none.
struct PreviewCorner {
    int32_t vertex;
    int32_t uv;
};

// How a face found its UVs, as `matched` holds it. Only faces found by walking the mesh
// are told apart from the others: their correspondence came from connectivity, not from
// where they lie, which is what the user looks over after a sculpt moved.
inline constexpr uint8_t kPreviewUnmatched = 0; // drawn red
inline constexpr uint8_t kPreviewMatched = 1; // flat shaded grey
inline constexpr uint8_t kPreviewMatchedByMesh = 2; // shaded teal

struct PreviewInput {
    // Positions (x, y, z) and texture coordinates (u, v; w is not used) belong to the
    // caller's meshes and must outlive the input: copying them would cost more than
    // drawing them.
    const ObjVec3* positions = nullptr;
    int32_t positionCount = 0;
    const ObjVec3* uvs = nullptr;
    int32_t uvCount = 0;
    // Where a mode's meshes hold them in another form, the builder keeps its float copies
    // here and points the two above at them.
    CArray<ObjVec3> ownPositions;
    CArray<ObjVec3> ownUvs;

    // Face i has the corners [faceStart[i], faceStart[i + 1]); faceStart has one entry
    // more than there are faces (none at all for no faces).
    CArray<int32_t> faceStart;
    CArray<PreviewCorner> corners;
    // Per face, one of the kPreview... values below.
    CArray<uint8_t> matched;

    int32_t FaceCount() const { return matched.GetCount(); }
};
