/*
 * Shows the drawn picture and turns mouse input into changes of m_view, the view wanted next,
 * while m_bitmap keeps the view it was drawn with. A change goes through Changed to the callback,
 * whose owner can read NextRequest and later hand the drawing to SetBitmap. Until then the old
 * bitmap stays on screen, so drag distances are scaled by the ratio of the two views. The area
 * above the legend is split into thirds: UV layout, front view and back view; hit testing,
 * dragging and captions all depend on that split.
 */
#include "studio/picture_view.h"

#include "framework/exceptions.h"
#include "framework/gui/paint_dc.h"
#include "framework/gui/win_app.h"
#include "preview/model_projection.h"
#include "preview/preview_palette.h"
#include "preview/preview_render.h"
#include "studio/face_selection.h"
#include "studio/legend_text.h"
#include "studio/res/resource.h"
#include "studio/studio_text.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr char kClassName[] = "VeltranoStudioPicture";
constexpr wchar_t kWideClassName[] = L"VeltranoStudioPicture";
constexpr COLORREF kCaption = RGB(176, 180, 190);
constexpr double kPi = 3.14159265358979323846;
// One notch of the wheel zooms by a quarter.
constexpr double kWheelStep = 1.25;

void Fill(HDC dc, int left, int top, int right, int bottom)
{
    // A picture at least as large as the area leaves an empty or inverted strip, which needs no
    // painting.
    if (left >= right || top >= bottom)
        return;
    const HBRUSH brush = ::CreateSolidBrush(RGB(kBackground.r, kBackground.g, kBackground.b));
    const RECT rect { left, top, right, bottom };
    ::FillRect(dc, &rect, brush);
    ::DeleteObject(brush);
}

POINT PointOf(LPARAM lParam)
{
    // The signed macros matter: captured drags go left of or above the window, and screen
    // coordinates are negative on some monitors.
    return { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
}

} // namespace

// The object's pointer is stored only after the window exists, so messages sent during creation
// get default handling in WindowProc.
void CPictureView::Create(CWnd& parent, UINT nID)
{
    AfxRegisterChildClass(kWideClassName, &CPictureView::WindowProc, CS_DBLCLKS);
    CreateChild(kClassName, "", WS_VISIBLE | WS_CLIPCHILDREN, parent, nID);
    ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_legend.Create(*this, IDC_LEGEND);
}

bool CPictureView::SetBitmap(PictureBitmap bitmap)
{
    // A drawing made for an earlier selection must not end the wait for the framing of the current
    // one.
    if (m_bFrame && bitmap.view.selected == m_view.selected) {
        // The framing was worked out with the drawing.
        m_view.zoom = bitmap.view.zoom;
        m_view.panX = bitmap.view.panX;
        m_view.panY = bitmap.view.panY;
        m_view.panZ = bitmap.view.panZ;
        m_bFrame = false;
    }
    const SIZE area = PictureArea();
    const bool fits = !bitmap.coarse && bitmap.width == PictureSide(area.cx)
        && bitmap.height == PictureSide(area.cy);
    m_bitmap = std::move(bitmap);
    SetStatus(fits ? kPictureShown : kPictureDrawing);
    Invalidate(FALSE);
    // During a drag no further drawing is asked for here; releasing the button after a turn asks
    // for the full-size one.
    return !fits && m_drag == Drag::kNone;
}

void CPictureView::Clear(const char* text)
{
    m_bitmap = PictureBitmap {};
    m_view = PreviewView {};
    m_bFrame = false;
    // Reset before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED at once, which
    // would otherwise run OnButtonUp and could ask for a drawing.
    m_drag = Drag::kNone;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    SetStatus(text);
    Invalidate(FALSE);
}

void CPictureView::SetStatus(const char* text)
{
    if (GetWindowText() != text)
        SetWindowTextUtf8(text);
}

SIZE CPictureView::PictureArea() const
{
    RECT client;
    GetClientRect(&client);
    return { client.right, std::max(0L, client.bottom - m_legendHeight) };
}

PictureRequest CPictureView::NextRequest() const
{
    PictureRequest request;
    request.view = m_view;
    // A press without movement is not yet a turn, so a plain click never lowers the quality.
    request.coarse = m_drag == Drag::kTurn && m_bMoved;
    request.frame = m_bFrame;
    return request;
}

void CPictureView::Select(std::vector<int32_t> faces)
{
    m_view.selected = std::move(faces);
    // An empty list clears the selection and leaves the zoom and position as they are.
    m_bFrame = !m_view.selected.empty();
    Changed();
}

std::vector<int32_t> CPictureView::SelectedFaces(HWND list)
{
    std::vector<int32_t> faces;
    const auto count = ::SendMessageW(list, LB_GETSELCOUNT, 0, 0);
    // LB_ERR is negative, so a failed query ends here just like an empty selection.
    if (count <= 0)
        return faces;
    std::vector<int> items(static_cast<std::size_t>(count));
    const auto got = ::SendMessageW(
        list, LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(items.data()));
    for (LRESULT i = 0; i < got; ++i) {
        const auto item = static_cast<WPARAM>(items[static_cast<std::size_t>(i)]);
        const auto length = ::SendMessageW(list, LB_GETTEXTLEN, item, 0);
        if (length <= 0)
            continue;
        // LB_GETTEXT also writes a terminating null, which LB_GETTEXTLEN does not count; the
        // resize below removes it.
        std::wstring line(static_cast<std::size_t>(length) + 1, L'\0');
        ::SendMessageW(list, LB_GETTEXT, item, reinterpret_cast<LPARAM>(line.data()));
        line.resize(static_cast<std::size_t>(length));
        std::string narrow;
        for (const wchar_t c : line)
            narrow += c < 128 ? static_cast<char>(c) : '?';
        const int32_t face = FaceOfListLine(narrow);
        // A negative result means the line yields no face, and it is skipped.
        if (face >= 0)
            faces.push_back(face);
    }
    // Several lines may name one face. Sorting and removing repeats gives the ascending order
    // Select expects, and lets SetBitmap compare selections as plain vectors.
    std::sort(faces.begin(), faces.end());
    faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
    return faces;
}

void CPictureView::Changed()
{
    // Without a picture the change is only kept in m_view, and goes out with whatever request
    // comes next.
    if (m_onChanged && m_bitmap.width > 0)
        m_onChanged();
}

LRESULT CALLBACK CPictureView::WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<CPictureView*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    if (self == nullptr)
        return ::DefWindowProcW(hWnd, message, wParam, lParam);
    switch (message) {
    case WM_ERASEBKGND:
        // Painting covers every pixel.
        return 1;
    case WM_PAINT:
        self->OnPaint();
        return 0;
    case WM_SIZE:
        self->OnSize();
        return 0;
    case WM_SETFONT:
        self->m_hFont = reinterpret_cast<HFONT>(wParam);
        self->m_legend.UseFont(self->m_hFont);
        self->OnSize();
        return 0;
    case WM_LBUTTONDOWN:
        self->OnButtonDown(
            self->OverUvPanel(PointOf(lParam)) ? Drag::kMoveUv : Drag::kTurn, PointOf(lParam));
        return 0;
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        self->OnButtonDown(
            self->OverUvPanel(PointOf(lParam)) ? Drag::kMoveUv : Drag::kMoveModel, PointOf(lParam));
        return 0;
    case WM_MOUSEMOVE:
        self->OnMouseMove(PointOf(lParam));
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        self->OnButtonUp();
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the mouse, so no button-up will arrive here; the drag ends as if the
        // button had been released.
        if (reinterpret_cast<HWND>(lParam) != hWnd && self->m_drag != Drag::kNone)
            self->OnButtonUp();
        return 0;
    // CS_DBLCLKS makes the second press arrive as this message instead of WM_LBUTTONDOWN, so it
    // starts no drag.
    case WM_LBUTTONDBLCLK:
        self->OnDoubleClick(PointOf(lParam));
        return 0;
    case WM_MOUSEWHEEL:
        // Wheel positions are in screen coordinates, unlike those of the button and move messages;
        // OnWheel converts them.
        self->OnWheel(GET_WHEEL_DELTA_WPARAM(wParam), PointOf(lParam));
        return 0;
    case WM_NCDESTROY:
        // The window is gone after this message, so the handle must not be used again.
        self->m_hWnd = nullptr;
        break;
    default:
        break;
    }
    return ::DefWindowProcW(hWnd, message, wParam, lParam);
}

void CPictureView::OnSize()
{
    RECT client;
    GetClientRect(&client);
    // The legend gets at most half the height: in a client area 600 high, a legend needing 400 is
    // given 300.
    m_legendHeight = std::min<int>(m_legend.HeightFor(client.right), client.bottom / 2);
    ::MoveWindow(
        m_legend.m_hWnd, 0, client.bottom - m_legendHeight, client.right, m_legendHeight, TRUE);
    Invalidate(FALSE);
}

bool CPictureView::OverUvPanel(POINT at) const
{
    // At a width of 900 the UV layout takes x 0 to 299, the front view 300 to 599 and the back
    // view 600 to 899. A captured drag left of the window also counts as UV.
    return at.x < PictureArea().cx / 3;
}

bool CPictureView::OverBackView(POINT at) const
{
    const int width = PictureArea().cx;
    const int model = width - width / 3;
    return at.x >= width / 3 + model / 2;
}

double CPictureView::ModelPixelsPerUnit() const
{
    // Written as negated comparisons so that NaN is refused too. The result 0 tells OnMouseMove
    // not to divide by it.
    if (m_bitmap.width <= 0 || !(m_bitmap.modelScale > 0) || !(m_bitmap.view.zoom > 0))
        return 0;
    // Corrects for a coarse bitmap stretched over the area and for zooming since it was drawn.
    // With a scale of 50, a bitmap 600 wide in an area of 1200, and zoom gone from 1 to 1.25, the
    // result is 50 * 2 * 1.25 = 125.
    const double stretch = static_cast<double>(PictureArea().cx) / m_bitmap.width;
    return m_bitmap.modelScale * stretch * m_view.zoom / m_bitmap.view.zoom;
}

double CPictureView::UvPixelsPerUnit() const
{
    if (m_bitmap.width <= 0 || !(m_bitmap.uvScale > 0) || !(m_bitmap.view.uvZoom > 0))
        return 0;
    const double stretch = static_cast<double>(PictureArea().cx) / m_bitmap.width;
    return m_bitmap.uvScale * stretch * m_view.uvZoom / m_bitmap.view.uvZoom;
}

void CPictureView::OnButtonDown(Drag drag, POINT at)
{
    // Nothing can be dragged without a picture, nor from the legend below it.
    if (m_bitmap.width <= 0 || at.y >= PictureArea().cy)
        return;
    // The wheel goes where the focus is.
    ::SetFocus(m_hWnd);
    ::SetCapture(m_hWnd);
    m_drag = drag;
    m_bMoved = false;
    m_last = at;
}

void CPictureView::OnMouseMove(POINT at)
{
    if (m_drag == Drag::kNone)
        return;
    const double dx = at.x - m_last.x;
    const double dy = at.y - m_last.y;
    // Windows may send WM_MOUSEMOVE without any movement; counting it would turn a click into a
    // drag.
    if (dx == 0 && dy == 0)
        return;
    const SIZE area = PictureArea();
    const int modelWidth = area.cx - area.cx / 3;
    // The back view is the front one mirrored: the model follows the mouse in both.
    const double side = OverBackView(m_last) ? -1.0 : 1.0;
    switch (m_drag) {
    case Drag::kTurn: {
        // Across one view: half a turn.
        const double across = std::max(1, modelWidth / 2);
        // With 600 pixels for both model views, one view is 300 wide, so dragging 150 pixels turns
        // the model by a quarter turn. The remainder keeps the angle between -pi and pi however
        // long the user drags.
        m_view.yaw = std::remainder(m_view.yaw + side * dx * kPi / across, 2 * kPi);
        // Pitch stops at straight up and straight down, so the model cannot be tipped over
        // backwards.
        m_view.pitch
            = std::clamp(m_view.pitch + dy * kPi / std::max(1L, area.cy), -kPi / 2, kPi / 2);
        break;
    }
    case Drag::kMoveModel: {
        const double scale = ModelPixelsPerUnit();
        if (scale > 0)
            MoveView(m_view, -side * dx / scale, dy / scale);
        break;
    }
    case Drag::kMoveUv: {
        const double scale = UvPixelsPerUnit();
        // Dividing pixels by pixels per unit keeps the layout level with the mouse at every zoom.
        if (scale > 0) {
            m_view.uvPanU -= dx / scale;
            m_view.uvPanV += dy / scale;
        }
        break;
    }
    case Drag::kNone:
        break;
    }
    m_last = at;
    m_bMoved = true;
    Changed();
}

void CPictureView::OnButtonUp()
{
    if (m_drag == Drag::kNone)
        return;
    // Read before the state is cleared. m_drag must be kNone before ReleaseCapture, whose
    // WM_CAPTURECHANGED would otherwise re-enter this method, and before Changed, because
    // NextRequest would still ask for a coarse drawing.
    const bool coarse = m_drag == Drag::kTurn && m_bMoved;
    m_drag = Drag::kNone;
    m_bMoved = false;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    // The turned model at full size again.
    if (coarse)
        Changed();
}

void CPictureView::OnWheel(int delta, POINT screenAt)
{
    POINT at = screenAt;
    ::ScreenToClient(m_hWnd, &at);
    if (m_bitmap.width <= 0 || delta == 0)
        return;
    // One notch up (120) multiplies the zoom by 1.25 and one down by 0.8, so the two cancel out.
    // Fine wheels sending 60 get the square root, about 1.118.
    const double factor = std::pow(kWheelStep, delta / static_cast<double>(WHEEL_DELTA));
    if (OverUvPanel(at))
        m_view.uvZoom = std::clamp(m_view.uvZoom * factor, kMinZoom, kMaxZoom);
    else
        m_view.zoom = std::clamp(m_view.zoom * factor, kMinZoom, kMaxZoom);
    Changed();
}

void CPictureView::OnDoubleClick(POINT at)
{
    if (m_bitmap.width <= 0 || at.y >= PictureArea().cy)
        return;
    if (OverUvPanel(at)) {
        m_view.uvZoom = 1;
        m_view.uvPanU = 0;
        m_view.uvPanV = 0;
    } else if (!m_view.selected.empty()) {
        // The framed view is worked out by the worker during the drawing; SetBitmap then copies it
        // into m_view.
        m_bFrame = true;
    } else {
        m_view.zoom = 1;
        m_view.panX = 0;
        m_view.panY = 0;
        m_view.panZ = 0;
    }
    Changed();
}

void CPictureView::OnPaint()
{
    CPaintDC dc(this);
    const HDC hdc = dc.GetSafeHdc();
    const SIZE area = PictureArea();
    // With no picture both stay 0, so the first Fill at the end covers the whole area and the
    // second covers nothing.
    int width = m_bitmap.width;
    int height = m_bitmap.height;
    if (width > 0 && height > 0) {
        BITMAPINFO info {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        // Top row first.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        if (m_bitmap.coarse) {
            // Drawn at half the size while the model turns: shown over the whole area.
            ::SetStretchBltMode(hdc, COLORONCOLOR);
            ::StretchDIBits(hdc, 0, 0, area.cx, area.cy, 0, 0, width, height,
                m_bitmap.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
            // The stretched picture now fills the area, so the captions are placed by the area's
            // width and the fills below have nothing left to do.
            width = area.cx;
            height = area.cy;
        } else {
            ::SetDIBitsToDevice(hdc, 0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0,
                0, 0, static_cast<UINT>(height), m_bitmap.pixels.data(), &info, DIB_RGB_COLORS);
        }
        // Each panel named at its top left.
        const HGDIOBJ oldFont = m_hFont != nullptr ? ::SelectObject(hdc, m_hFont) : nullptr;
        ::SetBkMode(hdc, TRANSPARENT);
        // The same split as OverUvPanel and OverBackView; change them together.
        const int lefts[3] = { 0, width / 3, width / 3 + (width - width / 3) / 2 };
        for (int panel = 0; panel < 3; ++panel) {
            // Each char is widened as it stands, which suits ASCII captions only.
            const std::wstring caption(
                kPanelCaptions[panel], kPanelCaptions[panel] + std::strlen(kPanelCaptions[panel]));
            // A dark edge keeps the words readable over a light surface.
            ::SetTextColor(hdc, RGB(kBackground.r, kBackground.g, kBackground.b));
            ::TextOutW(hdc, lefts[panel] + 5, 3, caption.c_str(), static_cast<int>(caption.size()));
            ::SetTextColor(hdc, kCaption);
            ::TextOutW(hdc, lefts[panel] + 4, 2, caption.c_str(), static_cast<int>(caption.size()));
        }
        if (oldFont != nullptr)
            ::SelectObject(hdc, oldFont);
    }
    // The strip to the right, then the one below: a picture of 800 x 500 in an area of 1000 x 600
    // leaves x 800 to 1000 at full height, then y 500 to 600 under the picture.
    Fill(hdc, width, 0, area.cx, area.cy);
    Fill(hdc, 0, height, width < area.cx ? width : area.cx, area.cy);
}
