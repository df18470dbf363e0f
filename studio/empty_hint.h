// The text the picture area shows while it has no picture: what to do first. A child of
// the picture area that covers it whole, in the picture's background colour, and lets
// the mouse through to it.
#pragma once

#include "framework/gui/wnd.h"

class CEmptyHint : public CWnd {
public:
    // Hidden until Show; its window text is `text`.
    void Create(CWnd& picture, UINT nID, const char* text);
    // Covers the picture area as it now stands, in `font`.
    void Place(const CWnd& picture, HFONT font);
    void Show(bool shown);

private:
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    void OnPaint();

    HFONT m_hFont = nullptr;
};
