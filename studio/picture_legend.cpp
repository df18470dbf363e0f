/*
 * A child window that paints the legend's swatches, ring and sentences over the picture's
 * background colour. One routine, Flow, both measures and draws, so the height given to the layout
 * matches what is painted at the same width and font. Create must come first, since measuring and
 * painting use the window's handle. The window procedure finds its object through the window's
 * user data.
 */
#include "studio/picture_legend.h"

#include "framework/exceptions.h"
#include "framework/gui/paint_dc.h"
#include "framework/gui/win_app.h"
#include "framework/win32_text.h"
#include "preview/preview_palette.h"
#include "studio/legend_text.h"

#include <algorithm>
#include <string>

namespace {

// The class is registered under the wide name and created under the narrow one, so the two must
// spell the same.
constexpr wchar_t kWideClassName[] = L"VeltranoStudioLegend";
constexpr char kClassName[] = "VeltranoStudioLegend";
constexpr COLORREF kWords = RGB(205, 208, 214);

COLORREF Colour(Rgb c)
{
    return RGB(c.r, c.g, c.b);
}

// Gives "grey: took UVs; teal: found through the mesh" and so on, with each sentence on a line of
// its own.
std::string LegendWords()
{
    std::string words;
    for (const LegendItem& item : kLegendItems) {
        if (!words.empty())
            words += item.mark == LegendMark::kText ? "\n" : "; ";
        if (item.mark != LegendMark::kText)
            words += std::string(item.colourName) + ": ";
        words += item.text;
    }
    return words;
}

void FillBox(HDC dc, const RECT& box, COLORREF colour)
{
    const HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(dc, &box, brush);
    ::DeleteObject(brush);
}

} // namespace

void CPictureLegend::Create(CWnd& parent, UINT nID)
{
    AfxRegisterChildClass(kWideClassName, &CPictureLegend::WindowProc);
    // The words become the window's text, where a screen reader can find them. The object is tied
    // to the window only after this call, so messages sent during creation find no object and take
    // the default handling.
    CreateChild(kClassName, LegendWords().c_str(), WS_VISIBLE, parent, nID);
    ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

void CPictureLegend::UseFont(HFONT font)
{
    // Only the handle is stored, so the font must live as long as the legend uses it. A new font
    // can change the height, which HeightFor then has to give afresh.
    m_hFont = font;
    Invalidate(FALSE);
}

int CPictureLegend::HeightFor(int width) const
{
    const HDC dc = ::GetDC(m_hWnd);
    // Without a device context nothing can be measured, and the height is 0.
    if (dc == nullptr)
        return 0;
    const int height = Flow(dc, width, false);
    ::ReleaseDC(m_hWnd, dc);
    return height;
}

// Walks the items with x and y as the next free place and returns the height used. With `draw`
// false it takes the same steps but puts nothing on the screen.
int CPictureLegend::Flow(HDC dc, int width, bool draw) const
{
    const HGDIOBJ oldFont = m_hFont != nullptr ? ::SelectObject(dc, m_hFont) : nullptr;
    TEXTMETRICW metrics {};
    ::GetTextMetricsW(dc, &metrics);
    const int line = metrics.tmHeight;
    // Sizes follow the font: a line of 16 pixels gives a gap of 5 and a swatch of 10.
    const int gap = std::max(4, line / 3);
    const int swatch = std::max(8, line * 2 / 3);
    int x = gap;
    int y = gap / 2;
    int rowHeight = line;
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, kWords);
    for (const LegendItem& item : kLegendItems) {
        const std::wstring text = AfxWide(item.text);
        if (item.mark == LegendMark::kText) {
            // Sentences on rows of their own, wrapped at the width.
            if (x > gap) {
                y += rowHeight + gap / 2;
                x = gap;
            }
            // At least one pixel wide, however narrow the window. DT_CALCRECT then moves the
            // bottom down to fit the wrapped text, and that height advances y.
            RECT box { x, y, std::max(x + 1, width - gap), y + line };
            ::DrawTextW(dc, text.c_str(), -1, &box, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
            if (draw)
                ::DrawTextW(dc, text.c_str(), -1, &box, DT_WORDBREAK | DT_NOPREFIX);
            y += (box.bottom - box.top) + gap / 2;
            continue;
        }
        SIZE extent {};
        ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        const int itemWidth = swatch + gap / 2 + extent.cx;
        // An item at the start of a row stays there even when it is too wide, since a new row
        // would give it no more room.
        if (x > gap && x + itemWidth > width - gap) {
            y += rowHeight + gap / 2;
            x = gap;
        }
        if (draw) {
            const int top = y + (line - swatch) / 2;
            const RECT box { x, top, x + swatch, top + swatch };
            if (item.mark == LegendMark::kSwatch) {
                FillBox(dc, box, Colour(item.colour));
            } else {
                const HPEN pen
                    = ::CreatePen(PS_SOLID, std::max(1, swatch / 6), Colour(item.colour));
                const HGDIOBJ oldPen = ::SelectObject(dc, pen);
                // The hollow brush leaves the ring's inside unpainted. Both old objects go back
                // before the pen is deleted, because a pen still selected into a device context
                // must not be.
                const HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
                ::Ellipse(dc, box.left, box.top, box.right, box.bottom);
                ::SelectObject(dc, oldBrush);
                ::SelectObject(dc, oldPen);
                ::DeleteObject(pen);
                // A swatch of 10 gives a middle of 5 and a dot of 1: a red square three pixels
                // wide, as FillRect leaves out the right and bottom edges.
                const int mid = swatch / 2;
                const int dot = std::max(1, swatch / 8);
                FillBox(dc,
                    { box.left + mid - dot, box.top + mid - dot, box.left + mid + dot + 1,
                        box.top + mid + dot + 1 },
                    Colour(kLegendRed));
            }
            ::TextOutW(dc, x + swatch + gap / 2, y, text.c_str(), static_cast<int>(text.size()));
        }
        x += itemWidth + gap * 2;
    }
    // Counts a last row still open; after a sentence x is back at the gap and the row is already
    // counted.
    if (x > gap)
        y += rowHeight + gap / 2;
    if (oldFont != nullptr)
        ::SelectObject(dc, oldFont);
    return y;
}

LRESULT CALLBACK CPictureLegend::WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<CPictureLegend*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    switch (message) {
    case WM_ERASEBKGND:
        // Reports the background as erased, since OnPaint fills the whole client area itself;
        // erasing first would only flicker.
        return 1;
    case WM_PAINT:
        if (self != nullptr) {
            self->OnPaint();
            return 0;
        }
        break;
    case WM_NCDESTROY:
        // The last message the window gets: the object drops the handle, which is no longer valid
        // after it.
        if (self != nullptr)
            self->m_hWnd = nullptr;
        break;
    default:
        break;
    }
    return ::DefWindowProcW(hWnd, message, wParam, lParam);
}

void CPictureLegend::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    FillBox(dc.GetSafeHdc(), client, Colour(kBackground));
    Flow(dc.GetSafeHdc(), client.right, true);
}
