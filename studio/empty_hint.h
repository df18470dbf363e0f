// The text the picture area shows while it has no picture: what to do first. A child of
// the picture area that covers the picture's part of it (the legend stays in view), in the
// picture's background colour, and lets the mouse through to it.
#pragma once

#include "framework/gui/wnd.h"

class CEmptyHint : public CWnd {
public:
    // Hidden until Show; its window text is `text`.
    void Create(CWnd& picture, UINT nID, const char* text);
    // Covers `area` from the picture area's top left corner, in `font`.
    void Place(SIZE area, HFONT font);
    void Show(bool shown);

private:
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    void OnPaint();

    HFONT m_hFont = nullptr;
};
