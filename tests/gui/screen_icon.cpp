/*
 * Names the icon of a message box by comparing pixels. RecognizeBoxIcon copies the control's
 * rectangle from the screen into one PixelCanvas, draws each candidate system icon at the same
 * size on another canvas filled with the copy's background colour, and picks the candidate with
 * the smallest summed difference. If even that one is too far off, it waits and copies the screen
 * again, up to 50 times. The copy comes from the screen, so a window covering the control would be
 * compared instead of the icon.
 */
#include "screen_icon.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// A 32-bit top-down bitmap whose pixels can be read directly.
class PixelCanvas {
public:
    PixelCanvas(int width, int height)
        : m_width(width)
        , m_height(height)
    {
        BITMAPINFO info {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        // The negative height puts the top row first in memory, and 32-bit pixels need no row
        // padding; At relies on both when it indexes with y * m_width + x.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        m_dc = ::CreateCompatibleDC(nullptr);
        m_bitmap = ::CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
        m_old = ::SelectObject(m_dc, m_bitmap);
    }
    // A bitmap still selected into a device context cannot be deleted, so the old one is put back
    // first.
    ~PixelCanvas()
    {
        ::SelectObject(m_dc, m_old);
        ::DeleteObject(m_bitmap);
        ::DeleteDC(m_dc);
    }
    PixelCanvas(const PixelCanvas&) = delete;
    PixelCanvas& operator=(const PixelCanvas&) = delete;

    HDC Dc() const { return m_dc; }
    // GDI may hold drawing calls back in a batch, so they are flushed before the memory is read.
    // Blue is in the low byte, then green, then red.
    uint32_t At(int x, int y) const
    {
        ::GdiFlush();
        return static_cast<const uint32_t*>(m_bits)[y * m_width + x];
    }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    int m_width;
    int m_height;
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
    void* m_bits = nullptr;
};

// Sums the absolute differences of the three colour bytes and leaves out the top byte, which
// carries no colour. Both canvases must have the same size, because b is read at a's coordinates.
long Difference(const PixelCanvas& a, const PixelCanvas& b)
{
    long total = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            const uint32_t p = a.At(x, y);
            const uint32_t q = b.At(x, y);
            for (int shift = 0; shift < 24; shift += 8)
                total += std::abs(
                    static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF));
        }
    return total;
}

struct Candidate {
    BoxIcon kind;
    LPCSTR resource;
};

const Candidate kCandidates[] = {
    { BoxIcon::kError, IDI_HAND },
    { BoxIcon::kInformation, IDI_ASTERISK },
    { BoxIcon::kExclamation, IDI_EXCLAMATION },
    { BoxIcon::kQuestion, IDI_QUESTION },
};

} // namespace

BoxIcon RecognizeBoxIcon(HWND iconControl)
{
    RECT rect;
    ::GetWindowRect(iconControl, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return BoxIcon::kNone;

    // The box may still be painting; look again until one icon stands out.
    for (int attempt = 0; attempt < 50; ++attempt) {
        PixelCanvas shown(width, height);
        const HDC screen = ::GetDC(nullptr);
        ::BitBlt(shown.Dc(), 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
        ::ReleaseDC(nullptr, screen);

        // The corner pixel stands for the background, which assumes that the icon leaves its
        // corner transparent. COLORREF keeps red in the low byte where the bitmap keeps blue,
        // hence the reordering.
        const uint32_t background = shown.At(0, 0);
        const COLORREF fill
            = RGB((background >> 16) & 0xFF, (background >> 8) & 0xFF, background & 0xFF);
        std::vector<long> differences;
        for (const Candidate& candidate : kCandidates) {
            PixelCanvas drawn(width, height);
            const HBRUSH brush = ::CreateSolidBrush(fill);
            RECT all { 0, 0, width, height };
            ::FillRect(drawn.Dc(), &all, brush);
            ::DeleteObject(brush);
            ::DrawIconEx(drawn.Dc(), 0, 0, ::LoadIconA(nullptr, candidate.resource), width, height,
                0, nullptr, DI_NORMAL);
            differences.push_back(Difference(shown, drawn));
        }
        std::size_t best = 0;
        for (std::size_t i = 1; i < differences.size(); ++i)
            if (differences[i] < differences[best])
                best = i;
        // Every channel of every pixel off by at most a few steps on average.
        const long close = 4L * 3 * width * height;
        // For a 32 by 32 icon the limit is 4 * 3 * 1024 = 12288.
        if (differences[best] <= close)
            return kCandidates[best].kind;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return BoxIcon::kNone;
}

const char* BoxIconName(BoxIcon icon)
{
    switch (icon) {
    case BoxIcon::kError:
        return "error";
    case BoxIcon::kInformation:
        return "information";
    case BoxIcon::kExclamation:
        return "exclamation";
    case BoxIcon::kQuestion:
        return "question";
    case BoxIcon::kNone:
        break;
    }
    return "none";
}
