/*
 * Renders a preview into a temporary RGB image and repacks each three bytes into one 32-bit pixel.
 */
#include "studio/picture_bitmap.h"

#include "preview/preview_image.h"
#include "preview/preview_palette.h"
#include "preview/preview_render.h"

PictureBitmap DrawPictureBitmap(const PreviewInput& input, int32_t width, int32_t height)
{
    PreviewImage image(width, height, kBackground);
    RenderPreview(input, image);
    PictureBitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    bitmap.pixels.resize(count);
    const uint8_t* rgb = image.Data();
    uint32_t* out = bitmap.pixels.data();
    // Bytes 0x12, 0x34, 0x56 become 0x00123456, which little-endian memory holds as blue, green,
    // red, zero.
    for (std::size_t i = 0; i < count; ++i, rgb += 3)
        out[i] = static_cast<uint32_t>(rgb[0]) << 16 | static_cast<uint32_t>(rgb[1]) << 8 | rgb[2];
    return bitmap;
}
