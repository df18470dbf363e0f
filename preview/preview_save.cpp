#include "preview/preview_save.h"

#include "framework/save_file.h"
#include "preview/png_write.h"
#include "preview/preview_palette.h"
#include "preview/preview_render.h"

bool SavePreviewPng(
    const PreviewInput& input, const std::string& path, int32_t width, int32_t height)
{
    // Drawn before the file is touched: a failure there leaves nothing behind.
    PreviewImage image(width, height, kBackground);
    RenderPreview(input, image);
    return AfxSaveFile(path, [&](CFile& file) { WritePng(file, image); });
}
