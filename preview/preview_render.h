// The whole picture: the UV layout on the left, the model from the front and the back on
// the right.
#pragma once

#include "framework/chunk_pool.h"
#include "preview/model_panel.h"
#include "preview/preview_image.h"
#include "preview/preview_input.h"
#include "preview/preview_view.h"

#include <cstdint>

// Sizes the command line accepts. The default leaves the UV layout and each view of the
// model a square.
inline constexpr int32_t kPreviewDefaultWidth = 1536;
inline constexpr int32_t kPreviewDefaultHeight = 512;
inline constexpr int32_t kPreviewMinSide = 16;
inline constexpr int32_t kPreviewMaxSide = 8192;

// The UV panel takes the left third, the model views a third each. Raises the
// invalid-argument failure for a size outside the limits above.
PixelRect UvPanelRect(int32_t width, int32_t height);
PixelRect ModelPanelRect(int32_t width, int32_t height);

// Draws the picture into `image`, which must be a size within the limits: the command
// line's, the default view on ThreadCount() threads (VELTRANO_THREADS).
void RenderPreview(const PreviewInput& input, PreviewImage& image);

// The same as `view` looks at it, in bands on the pool's threads: the same bytes for any
// number of them. `scratch` (may be null) keeps memory from one drawing to the next.
// Without `uvPanel`, the UV panel's pixels are left as they are (the window keeps them
// while only the model turns).
void RenderPreview(const PreviewInput& input, PreviewImage& image, const PreviewView& view,
    CChunkPool& pool, ModelPanelScratch* scratch = nullptr, bool uvPanel = true);
