// The picture being drawn: 8-bit RGB, rows top to bottom, and the rectangles its panels
// take in it.
#pragma once

#include "framework/array.h"

#include <cstddef>
#include <cstdint>

struct Rgb {
    uint8_t r;
    uint8_t g;
    uint8_t b;
};

// Pixels [left, left + width) x [top, top + height).
struct PixelRect {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
};

class PreviewImage {
public:
    // Every pixel `background`. Sizes are at least 1 and small enough for their product
    // times 3 to fit in 32 bits (the caller's limits keep them so).
    PreviewImage(int32_t width, int32_t height, Rgb background);

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    const uint8_t* Data() const { return m_rgb.GetData(); }

    // Unchecked: callers clip to the picture first.
    void Put(int32_t x, int32_t y, Rgb colour)
    {
        uint8_t* p = m_rgb.GetData() + Offset(x, y);
        p[0] = colour.r;
        p[1] = colour.g;
        p[2] = colour.b;
    }
    Rgb Get(int32_t x, int32_t y) const
    {
        const uint8_t* p = m_rgb.GetData() + Offset(x, y);
        return { p[0], p[1], p[2] };
    }

private:
    std::size_t Offset(int32_t x, int32_t y) const
    {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width)
                   + static_cast<std::size_t>(x))
            * 3u;
    }

    int32_t m_width;
    int32_t m_height;
    CArray<uint8_t> m_rgb;
};
