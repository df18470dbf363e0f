// The picture of a result drawn for the window: the renderer's RGB rows turned into the
// 32-bit blue-green-red rows, top row first, that the system draws without converting.
#pragma once

#include "preview/preview_input.h"

#include <cstdint>
#include <vector>

struct PictureBitmap {
    int32_t width = 0;
    int32_t height = 0;
    // width * height pixels, each 0x00RRGGBB.
    std::vector<uint32_t> pixels;
};

// Draws `input` at width x height, each within kPreviewMinSide..kPreviewMaxSide. Raises
// (out of memory, a size outside the limits).
PictureBitmap DrawPictureBitmap(const PreviewInput& input, int32_t width, int32_t height);
