// The picture of a result drawn for the window: the renderer's RGB rows turned into the
// 32-bit blue-green-red rows, top row first, that the system draws without converting,
// with what the window needs to turn, zoom and move it under the mouse.
#pragma once

#include "framework/chunk_pool.h"
#include "preview/model_panel.h"
#include "preview/preview_input.h"
#include "preview/preview_view.h"

#include <cstdint>
#include <vector>

struct PictureBitmap {
    int32_t width = 0;
    int32_t height = 0;
    // width * height pixels, each 0x00RRGGBB.
    std::vector<uint32_t> pixels;

    // The view it shows (framed, when framing was asked for).
    PreviewView view;
    // Pixels of the picture per model unit in the model views and per UV unit in the UV
    // panel, at the picture's own size.
    double modelScale = 0;
    double uvScale = 0;
    // Drawn at half the area's size, to be shown stretched (set by the renderer).
    bool coarse = false;
};

// The UV panel of the last drawing, kept while only the model changes: drawing the layout
// of a dense model costs as much as drawing the model.
struct UvPanelKeep {
    const PreviewInput* input = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    double zoom = 0;
    double panU = 0;
    double panV = 0;
    // The panel's columns of each row, 0x00RRGGBB.
    std::vector<uint32_t> pixels;
};

// Draws `input` at width x height, each within kPreviewMinSide..kPreviewMaxSide, as `view`
// looks at it, on the pool's threads. With `keep`, the UV panel is taken from it when it
// holds the same input's panel at the same size and zoom, and kept there otherwise. Raises
// (out of memory, a size outside the limits).
PictureBitmap DrawPictureBitmap(const PreviewInput& input, int32_t width, int32_t height,
    const PreviewView& view, CChunkPool& pool, ModelPanelScratch* scratch = nullptr,
    UvPanelKeep* keep = nullptr);

// The same with the default view on ThreadCount() threads.
PictureBitmap DrawPictureBitmap(const PreviewInput& input, int32_t width, int32_t height);
