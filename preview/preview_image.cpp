/*
 * Fills a new picture with its background, one byte per channel.
 */
#include "preview/preview_image.h"

#include <limits>

PreviewImage::PreviewImage(int32_t width, int32_t height, Rgb background)
    : m_width(width)
    , m_height(height)
{
    // Dividing keeps the test itself from overflowing; height is known to be positive by then.
    if (width < 1 || height < 1 || width > std::numeric_limits<int32_t>::max() / 3 / height)
        AfxThrowInvalidArgException();
    const int32_t pixels = width * height;
    m_rgb.Reserve(pixels * 3);
    for (int32_t i = 0; i < pixels; ++i) {
        m_rgb.Add(background.r);
        m_rgb.Add(background.g);
        m_rgb.Add(background.b);
    }
}
