// The picture area: a child window that shows a picture from its top left corner, the
// legend under it (picture_legend.h), and the picture's background colour wherever there
// is none. Its window text says what it shows (kPictureNone, kPictureDrawing,
// kPictureShown, kPictureFailed), for a screen reader and for the tests.
//
// The user looks at the model through it: dragging over the model turns it, dragging with
// the right button moves it, the wheel zooms it, a double-click frames it (the selected
// faces when there are, else the whole model); over the UV layout, dragging moves it, the
// wheel zooms it and a double-click fits it again. Each change asks for a drawing through
// the callback; while the mouse turns the model, a coarser one.
#pragma once

#include "framework/gui/wnd.h"
#include "studio/picture_bitmap.h"
#include "studio/picture_legend.h"
#include "studio/picture_renderer.h"

#include <cstdint>
#include <functional>
#include <vector>

class CPictureView : public CWnd {
public:
    void Create(CWnd& parent, UINT nID);
    // Called on the window's thread whenever the view changed and wants a drawing.
    void SetOnViewChanged(std::function<void()> onChanged) { m_onChanged = std::move(onChanged); }

    // Shows `bitmap`; the status says it is shown once it was drawn for the area as it is
    // now. Returns whether another drawing is wanted: drawn for another size, or coarse
    // when the model is no longer being turned.
    bool SetBitmap(PictureBitmap bitmap);
    // No picture; `text` says why. The view goes back to the model from the front.
    void Clear(const char* text);
    // The drawn picture stays until another replaces it (while one for a new size is
    // drawn); only the text changes.
    void SetStatus(const char* text);
    const PictureBitmap& Bitmap() const { return m_bitmap; }

    // The part of the area the picture takes (above the legend).
    SIZE PictureArea() const;
    // What to draw next.
    PictureRequest NextRequest() const;
    // Faces picked out (0-based, ascending), and framed at the next drawing.
    void Select(std::vector<int32_t> faces);
    // The faces of the selected lines of a list of faces (FaceListLines), for Select.
    static std::vector<int32_t> SelectedFaces(HWND list);

private:
    enum class Drag { kNone, kTurn, kMoveModel, kMoveUv };

    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    void OnPaint();
    void OnSize();
    void OnButtonDown(Drag drag, POINT at);
    void OnMouseMove(POINT at);
    void OnButtonUp();
    void OnWheel(int delta, POINT screenAt);
    void OnDoubleClick(POINT at);
    bool OverUvPanel(POINT at) const;
    bool OverBackView(POINT at) const;
    // The drawn picture's pixels per area pixel, and its model and UV scales as the view
    // now zooms them.
    double ModelPixelsPerUnit() const;
    double UvPixelsPerUnit() const;
    void Changed();

    PictureBitmap m_bitmap;
    PreviewView m_view;
    bool m_bFrame = false;
    Drag m_drag = Drag::kNone;
    bool m_bMoved = false;
    POINT m_last {};
    int m_legendHeight = 0;
    CPictureLegend m_legend;
    HFONT m_hFont = nullptr;
    std::function<void()> m_onChanged;
};
