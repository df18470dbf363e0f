// The right panel: the model from the front and from the back, side by side, flat shaded,
// with every face that found no UVs filled red over everything.
#pragma once

#include "preview/preview_image.h"
#include "preview/preview_input.h"

// The front view (left half) looks along -z with x to the right and y up, the back view
// (right half) along +z; both are orthographic, fitted to the bounding box of the finite
// positions, and drawn at once on two cores. An unmatched face takes at least one red
// pixel in each view, however small it is. A face with a corner outside the positions or
// on a position that is not finite is not drawn.
void DrawModelPanel(const PreviewInput& input, PreviewImage& image, PixelRect rect);
