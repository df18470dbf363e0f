// The right panel: the model from the front and from the back, side by side, flat shaded,
// with every face that found no UVs filled red over everything.
#pragma once

#include "preview/preview_image.h"
#include "preview/preview_input.h"

// The front view (left half) looks along -z with x to the right and y up, the back view
// (right half) along +z; both are orthographic, fitted to the bounding box of the finite
// positions, and drawn at once on two cores. Triangles and quads are filled as a fan of
// triangles from their first corner, larger faces by scanlines (nonzero winding). An
// unmatched face takes at least one red pixel in each view, however small it is and
// wherever its corners lie: a corner at an infinity (beyond the float range) counts as on
// the view's edge in its direction. A face with a corner outside the positions, or with
// no corner whose view coordinates are numbers, is not drawn; a matched face with a
// corner that is not finite is drawn only as far as a triangle or quad's triangles without
// that corner go.
void DrawModelPanel(const PreviewInput& input, PreviewImage& image, PixelRect rect);
