// The left panel: every textured face's UV edges over the unit square and its grid; where
// texture coordinates leave 0-1, over every tile they reach (UDIM style).
#pragma once

#include "framework/chunk_pool.h"
#include "preview/face_bins.h"
#include "preview/preview_image.h"
#include "preview/preview_input.h"
#include "preview/preview_view.h"

// Tiles [u0, u1) x [v0, v1) in whole UV units: always tile (0, 0), and as many more as
// the finite texture coordinates reach, but no more than kMaxTiles on each side of 0 (a
// stray coordinate far away must not shrink the layout to nothing).
struct UvTiles {
    int32_t u0;
    int32_t u1;
    int32_t v0;
    int32_t v1;
};
inline constexpr int32_t kMaxTiles = 10;
UvTiles UvTileRange(const ObjVec3* uvs, int32_t count);

// The tiles fitted into `rect`, then zoomed about the panel's centre and moved as `view`
// says; drawn in horizontal bands on the pool's threads, each pixel as one pass over the
// whole panel would draw it. `bins` (may be null) keeps memory between drawings.
void DrawUvPanel(const PreviewInput& input, PreviewImage& image, PixelRect rect,
    const PreviewView& view, CChunkPool& pool, CFaceBins* bins = nullptr);
// The same with the default view on ThreadCount() threads.
void DrawUvPanel(const PreviewInput& input, PreviewImage& image, PixelRect rect);

// The pixels one UV unit takes in that panel, as `view` zooms it.
double UvPanelScale(const PreviewInput& input, PixelRect rect, const PreviewView& view);
