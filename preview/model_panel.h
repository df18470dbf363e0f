// The right panel: the model from the front and from the back, side by side, flat shaded,
// turned, zoomed and moved as the view says, with the faces that found no UVs marked so
// that a few among millions stand out and many do not hide the model.
#pragma once

#include "framework/chunk_pool.h"
#include "preview/face_bins.h"
#include "preview/preview_image.h"
#include "preview/preview_input.h"
#include "preview/preview_view.h"
#include "preview/raster_point.h"

#include <vector>

// The faces sorted into a view's bands, kept between drawings so that turning the model
// does not fault in fresh memory every time; the views and the UV panel (uv_panel.h) take
// it in turn. Not shared between drawings at once.
struct ModelPanelScratch {
    CFaceBins bins;
    // Per pixel of a view, the faces that stand for their centre only.
    std::vector<uint32_t> centres;
};

// The front view (left half) and the back view (right half), as CViewProjection places
// them (model_projection.h). Triangles and quads are filled as a fan of triangles from
// their first corner, larger faces by scanlines (nonzero winding); nearer faces hide
// farther ones. A face that takes no pixel centre (too small, too thin, or too far out)
// stands for its pixel at the centre of its corners, each first brought onto the view (a
// corner at an infinity lies on the view's edge in its direction).
//
// Faces without UVs are counted under every pixel whatever lies in front of them, and
// each pixel under which any lies is marked by their share among all the faces there:
// red (preview_palette.h) from half on, and where they stand alone (at most
// kIsolatedMarks marked pixels among the 9 x 9 around), with an amber ring 3 to 5 pixels out;
// below half, the surface tinted towards rose by the share, a tint that is never the red.
// So every face without UVs is marked in each view, a few among millions by a red dot in
// a ring, and one in seven spread over the model by a tint rather than red throughout.
// The selected faces are drawn magenta over everything, a ring around those standing
// alone.
//
// A face with a corner outside the positions, or with no corner whose view coordinates
// are numbers, is not drawn, nor in a zoomed or moved view one whose corners all lie to
// one side of it; a face with a corner that is not finite is drawn only as far
// as a triangle or quad's triangles without that corner go. Faces with UVs and fewer than
// three corners are not drawn.
//
// The views are drawn in horizontal bands on the pool's threads; every pixel is decided
// as a single pass over the whole view decides it, so the picture is the same for any
// number of threads. `scratch` may be null.
void DrawModelPanel(const PreviewInput& input, PreviewImage& image, PixelRect rect,
    const PreviewView& view, CChunkPool& pool, ModelPanelScratch* scratch = nullptr);

// The same with the default view on ThreadCount() threads.
void DrawModelPanel(const PreviewInput& input, PreviewImage& image, PixelRect rect);

inline constexpr int32_t kIsolatedMarks = 9;
