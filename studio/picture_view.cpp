/*
 * Shows a stored bitmap in a child window and reports its state as the window's text. Create
 * registers the window class, makes the window and stores the object's address in GWLP_USERDATA,
 * where the window procedure finds it for each message. Replacing or clearing the bitmap only
 * invalidates the window; the pixels are drawn from m_bitmap when WM_PAINT arrives.
 */
#include "studio/picture_view.h"

#include "framework/exceptions.h"
#include "framework/gui/paint_dc.h"
#include "framework/gui/win_app.h"
#include "preview/preview_palette.h"
#include "studio/studio_text.h"

#include <utility>

namespace {

constexpr char kClassName[] = "VeltranoStudioPicture";
constexpr wchar_t kWideClassName[] = L"VeltranoStudioPicture";

// A Unicode class, as every child of the window is (see CWnd::CreateChild).
void RegisterPictureClass(WNDPROC proc)
{
    const HINSTANCE instance = AfxGetInstanceHandle();
    WNDCLASSEXW existing {};
    existing.cbSize = sizeof existing;
    // Registering a name twice fails, so a second view uses the class already there.
    if (::GetClassInfoExW(instance, kWideClassName, &existing))
        return;
    WNDCLASSEXW windowClass {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = proc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    windowClass.lpszClassName = kWideClassName;
    if (::RegisterClassExW(&windowClass) == 0)
        AfxThrowInvalidArgException();
}

void Fill(HDC dc, int left, int top, int right, int bottom)
{
    if (left >= right || top >= bottom)
        return;
    const HBRUSH brush = ::CreateSolidBrush(RGB(kBackground.r, kBackground.g, kBackground.b));
    const RECT rect { left, top, right, bottom };
    ::FillRect(dc, &rect, brush);
    ::DeleteObject(brush);
}

} // namespace

void CPictureView::Create(CWnd& parent, UINT nID)
{
    RegisterPictureClass(&CPictureView::WindowProc);
    // Messages sent during creation arrive before the pointer below is stored, which is why
    // WindowProc allows for a null `self`.
    CreateChild(kClassName, "", WS_VISIBLE, parent, nID);
    ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

void CPictureView::SetBitmap(PictureBitmap bitmap)
{
    m_bitmap = std::move(bitmap);
    SetStatus(kPictureShown);
    Invalidate(FALSE);
}

void CPictureView::Clear(const char* text)
{
    m_bitmap = PictureBitmap {};
    SetStatus(text);
    Invalidate(FALSE);
}

void CPictureView::SetStatus(const char* text)
{
    if (GetWindowText() != text)
        SetWindowTextUtf8(text);
}

LRESULT CALLBACK CPictureView::WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<CPictureView*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    switch (message) {
    case WM_ERASEBKGND:
        // Painting covers every pixel.
        return 1;
    case WM_PAINT:
        if (self != nullptr) {
            self->OnPaint();
            return 0;
        }
        // Without an object the default procedure validates the area; otherwise WM_PAINT would
        // keep coming.
        break;
    // The last message a window receives, so the object forgets the handle here.
    case WM_NCDESTROY:
        if (self != nullptr)
            self->m_hWnd = nullptr;
        break;
    default:
        break;
    }
    return ::DefWindowProcW(hWnd, message, wParam, lParam);
}

void CPictureView::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    const int width = m_bitmap.width;
    const int height = m_bitmap.height;
    if (width > 0 && height > 0) {
        BITMAPINFO info {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        // Top row first.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        // At 32 bits each row is a multiple of four bytes, as a DIB requires, so the rows need no
        // padding.
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        ::SetDIBitsToDevice(dc.GetSafeHdc(), 0, 0, static_cast<DWORD>(width),
            static_cast<DWORD>(height), 0, 0, 0, static_cast<UINT>(height), m_bitmap.pixels.data(),
            &info, DIB_RGB_COLORS);
    }
    // Two strips cover what the picture leaves free: the right one at full height, then the one
    // below the picture. For 300 x 200 pixels in a 400 x 250 area they are x 300 to 400, and y 200
    // to 250 for x 0 to 300. Without a picture the first strip is the whole area.
    Fill(dc.GetSafeHdc(), width, 0, client.right, client.bottom);
    Fill(dc.GetSafeHdc(), 0, height, width < client.right ? width : client.right, client.bottom);
}
