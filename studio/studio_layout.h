// Where each control of the main window goes for a client area of a given size at a given
// pixel density: the path rows, the two mode rows and the Convert row at the top, the summary
// line, the picture with the list of faces beside it taking the rest, the save buttons at
// the bottom. Sizes are the system's dialog metrics at 96 dpi, scaled.
#pragma once

#include <array>
#include <cstdint>

struct LayoutBox {
    int id;
    int x;
    int y;
    int width;
    int height;
};

// Every control of the window once (Convert and Cancel share one place, as do the progress
// bar and the reason Convert is not available).
inline constexpr std::size_t kLayoutControls = 27;

std::array<LayoutBox, kLayoutControls> StudioLayout(
    int clientWidth, int clientHeight, unsigned dpi);

// The smallest client area the layout is meant for, at `dpi`.
int StudioMinClientWidth(unsigned dpi);
int StudioMinClientHeight(unsigned dpi);
// The client area a new window gets, at `dpi`.
int StudioDefaultClientWidth(unsigned dpi);
int StudioDefaultClientHeight(unsigned dpi);

// Which path row (0 sculpt, 1 UV, 2 output) the client point lies on, or -1.
int StudioPathRowAt(int x, int y, int clientWidth, unsigned dpi);
