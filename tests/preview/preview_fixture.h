// Tiny preview inputs written out by hand, and questions about the pictures drawn from
// them.
#pragma once

#include "preview/preview_image.h"
#include "preview/preview_input.h"

#include <cstdint>
#include <vector>

struct FixtureFace {
    std::vector<int32_t> vertices;
    std::vector<int32_t> uvs; // empty: no texture indices
    bool matched = true;
    bool byMesh = false; // matched through the mesh (--topology)
};

// Owns what a PreviewInput only points at.
struct PreviewFixture {
    std::vector<ObjVec3> positions;
    std::vector<ObjVec3> uvs;
    std::vector<FixtureFace> faces;

    // Valid until the fixture changes.
    void Fill(PreviewInput& input) const;
};

// A square of side `size` centred on (x, y) at depth z, facing the front view; corners
// appended to `fixture`'s positions.
FixtureFace Square(PreviewFixture& fixture, float x, float y, float z, float size, bool matched);

int32_t CountPixels(const PreviewImage& image, PixelRect rect, bool (*test)(Rgb));
bool IsRed(Rgb c);
