#include "studio/picture_bitmap.h"

#include "framework/thread_count.h"
#include "preview/model_projection.h"
#include "preview/preview_image.h"
#include "preview/preview_palette.h"
#include "preview/preview_render.h"
#include "preview/uv_panel.h"

PictureBitmap DrawPictureBitmap(const PreviewInput& input, int32_t width, int32_t height,
    const PreviewView& view, CChunkPool& pool, ModelPanelScratch* scratch)
{
    PreviewImage image(width, height, kBackground);
    RenderPreview(input, image, view, pool, scratch);
    PictureBitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.view = view;
    const PixelRect model = ModelPanelRect(width, height);
    const CViewProjection front(FiniteBounds(input.positions, input.positionCount), model.width / 2,
        model.height, false, view);
    bitmap.modelScale = front.FittedScale() * view.zoom;
    bitmap.uvScale = UvPanelScale(input, UvPanelRect(width, height), view);
    const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    bitmap.pixels.resize(count);
    const uint8_t* rgb = image.Data();
    uint32_t* out = bitmap.pixels.data();
    for (std::size_t i = 0; i < count; ++i, rgb += 3)
        out[i] = static_cast<uint32_t>(rgb[0]) << 16 | static_cast<uint32_t>(rgb[1]) << 8 | rgb[2];
    return bitmap;
}

PictureBitmap DrawPictureBitmap(const PreviewInput& input, int32_t width, int32_t height)
{
    CChunkPool pool(ThreadCount());
    return DrawPictureBitmap(input, width, height, PreviewView {}, pool);
}
