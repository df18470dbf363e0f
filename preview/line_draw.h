// One-pixel lines for the UV layout and its grid.
#pragma once

#include "preview/preview_image.h"

// Colours the pixels of the segment from (x0, y0) to (x1, y1), in picture coordinates
// (pixel (x, y) is the square [x, x + 1) x [y, y + 1)), inside `clip`: one pixel per step
// along the longer axis. Segments that are not finite draw nothing.
void DrawLine(
    PreviewImage& image, PixelRect clip, double x0, double y0, double x1, double y1, Rgb colour);

// The same segment, of which only the pixels in picture rows [firstRow, endRow) are
// coloured: bands drawn apart make the whole segment's pixels.
void DrawLineRows(PreviewImage& image, PixelRect clip, int32_t firstRow, int32_t endRow, double x0,
    double y0, double x1, double y1, Rgb colour);
