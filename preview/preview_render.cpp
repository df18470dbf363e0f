/*
 * Divides the picture into a UV panel and a model panel and draws them one after the other on one
 * pool, both borrowing the caller's scratch when there is one.
 */
#include "preview/preview_render.h"

#include "framework/thread_count.h"
#include "preview/model_panel.h"
#include "preview/uv_panel.h"

namespace {

void CheckSize(int32_t width, int32_t height)
{
    if (width < kPreviewMinSide || width > kPreviewMaxSide || height < kPreviewMinSide
        || height > kPreviewMaxSide)
        AfxThrowInvalidArgException();
}

} // namespace

PixelRect UvPanelRect(int32_t width, int32_t height)
{
    CheckSize(width, height);
    // Division rounds down and the model panel takes the remainder: a width of 1000 gives 333 and
    // 667, with no gap or overlap.
    return { 0, 0, width / 3, height };
}

PixelRect ModelPanelRect(int32_t width, int32_t height)
{
    CheckSize(width, height);
    return { width / 3, 0, width - width / 3, height };
}

void RenderPreview(const PreviewInput& input, PreviewImage& image)
{
    CChunkPool pool(ThreadCount());
    RenderPreview(input, image, PreviewView {}, pool);
}

void RenderPreview(const PreviewInput& input, PreviewImage& image, const PreviewView& view,
    CChunkPool& pool, ModelPanelScratch* scratch, bool uvPanel)
{
    // Both rectangles come first, so a bad size raises before any pixel changes.
    const PixelRect uvRect = UvPanelRect(image.Width(), image.Height());
    const PixelRect modelRect = ModelPanelRect(image.Width(), image.Height());
    if (uvPanel)
        DrawUvPanel(
            input, image, uvRect, view, pool, scratch != nullptr ? &scratch->bins : nullptr);
    DrawModelPanel(input, image, modelRect, view, pool, scratch);
}
