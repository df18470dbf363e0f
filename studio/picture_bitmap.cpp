/*
 * Renders a result into an RGB image, packs it into 32-bit pixels and works out the scales that go
 * with the view. Given a UvPanelKeep, it reuses the UV panel while only the model's view changes,
 * and refills the keep whenever its key no longer fits.
 */
#include "studio/picture_bitmap.h"

#include "framework/thread_count.h"
#include "preview/model_projection.h"
#include "preview/preview_image.h"
#include "preview/preview_palette.h"
#include "preview/preview_render.h"
#include "preview/uv_panel.h"

#include <algorithm>

PictureBitmap DrawPictureBitmap(const PreviewInput& input, int32_t width, int32_t height,
    const PreviewView& view, CChunkPool& pool, ModelPanelScratch* scratch, UvPanelKeep* keep)
{
    const PixelRect uv = UvPanelRect(width, height);
    // The input is compared by address, not by content, so a kept panel holds good only while that
    // input stays unchanged. The view's model zoom is not part of the key.
    const bool kept = keep != nullptr && keep->input == &input && keep->width == width
        && keep->height == height && keep->zoom == view.uvZoom && keep->panU == view.uvPanU
        && keep->panV == view.uvPanV;
    PreviewImage image(width, height, kBackground);
    // With a kept panel the renderer is told to leave the UV panel out; its pixels are copied in
    // further down.
    RenderPreview(input, image, view, pool, scratch, !kept);
    PictureBitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.view = view;
    const PixelRect model = ModelPanelRect(width, height);
    // Built only for its fitted scale; half the panel's width, because the front and back views
    // share the panel.
    const CViewProjection front(FiniteBounds(input.positions, input.positionCount), input.positions,
        input.positionCount, model.width / 2, model.height, false, view);
    bitmap.modelScale = front.FittedScale() * view.zoom;
    bitmap.uvScale = UvPanelScale(input, uv, view);
    // Widened before multiplying, so the product is not formed in 32 bits.
    const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    bitmap.pixels.resize(count);
    const uint8_t* rgb = image.Data();
    uint32_t* out = bitmap.pixels.data();
    // Red 172, green 172, blue 184 become 0x00ACACB8.
    for (std::size_t i = 0; i < count; ++i, rgb += 3)
        out[i] = static_cast<uint32_t>(rgb[0]) << 16 | static_cast<uint32_t>(rgb[1]) << 8 | rgb[2];
    if (keep == nullptr)
        return bitmap;
    const auto columns = static_cast<std::size_t>(uv.width);
    const auto rows = static_cast<std::size_t>(height);
    if (kept) {
        // The panel is copied from column 0 over the full height: its rows lie `columns` apart in
        // the keep, but `width` apart in the picture.
        for (std::size_t y = 0; y < rows; ++y)
            std::copy_n(keep->pixels.data() + y * columns, columns,
                out + y * static_cast<std::size_t>(width));
        return bitmap;
    }
    *keep = { &input, width, height, view.uvZoom, view.uvPanU, view.uvPanV, {} };
    keep->pixels.resize(columns * rows);
    for (std::size_t y = 0; y < rows; ++y)
        std::copy_n(
            out + y * static_cast<std::size_t>(width), columns, keep->pixels.data() + y * columns);
    return bitmap;
}

PictureBitmap DrawPictureBitmap(const PreviewInput& input, int32_t width, int32_t height)
{
    // The threads live for this one drawing, and no scratch or panel is kept.
    CChunkPool pool(ThreadCount());
    return DrawPictureBitmap(input, width, height, PreviewView {}, pool);
}
