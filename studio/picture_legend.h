// The legend under the picture: a child of the picture area naming every colour of the
// model and what each panel shows (legend_text.h). Its window text holds the same words,
// for a screen reader and for the tests.
#pragma once

#include "framework/gui/wnd.h"

class CPictureLegend : public CWnd {
public:
    void Create(CWnd& parent, UINT nID);
    // The font its words are written in (not owned; it must outlive the legend's use).
    void UseFont(HFONT font);
    // The height the legend needs at `width` pixels, its words wrapped.
    int HeightFor(int width) const;

private:
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    // Lays the items out at `width` on `dc`, drawing them when `draw`; returns the height.
    int Flow(HDC dc, int width, bool draw) const;
    void OnPaint();

    HFONT m_hFont = nullptr;
};
