// The picture area: a child window that shows a picture pixel for pixel from its top left
// corner, and the picture's background colour wherever there is none. Its window text says
// what it shows (kPictureNone, kPictureDrawing, kPictureShown, kPictureFailed), for a screen
// reader and for the tests.
#pragma once

#include "framework/gui/wnd.h"
#include "studio/picture_bitmap.h"

class CPictureView : public CWnd {
public:
    void Create(CWnd& parent, UINT nID);

    void SetBitmap(PictureBitmap bitmap);
    // No picture; `text` says why.
    void Clear(const char* text);
    // The drawn picture stays until another replaces it (while one for a new size is
    // drawn); only the text changes.
    void SetStatus(const char* text);
    const PictureBitmap& Bitmap() const { return m_bitmap; }

private:
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    void OnPaint();

    PictureBitmap m_bitmap;
};
