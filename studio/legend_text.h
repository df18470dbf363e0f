// The words of the picture's legend: what every colour of the model stands for, what
// each panel shows, and what the mouse does there. The colours are the renderer's own
// (preview/preview_palette.h).
#pragma once

#include "preview/preview_image.h"
#include "preview/preview_palette.h"

enum class LegendMark {
    kSwatch, // a filled square of the colour
    kRing, // a ring of the colour round a dot of the red
    kText, // words only
};

struct LegendItem {
    LegendMark mark;
    Rgb colour;
    const char* colourName; // for the words a screen reader reads
    const char* text;
};

inline constexpr Rgb kLegendGrey = { 172, 172, 184 }; // ShadedGrey at 0.6
inline constexpr Rgb kLegendTeal = { 44, 172, 182 }; // ShadedTeal at 0.6
inline constexpr Rgb kLegendRed = { 233, 16, 16 }; // ShadedRed at 0.6
inline constexpr Rgb kLegendRose = { 206, 131, 142 }; // TintedRose of that grey at a quarter

inline constexpr LegendItem kLegendItems[] = {
    { LegendMark::kSwatch, kLegendGrey, "grey", "took UVs" },
    { LegendMark::kSwatch, kLegendTeal, "teal", "found through the mesh" },
    { LegendMark::kSwatch, kLegendRed, "red", "no UVs" },
    { LegendMark::kSwatch, kLegendRose, "rose", "some faces here without UVs" },
    { LegendMark::kRing, kFailureHalo, "amber ring", "a face without UVs on its own" },
    { LegendMark::kSwatch, kSelected, "magenta", "selected in the list" },
    { LegendMark::kText, kBackground, "",
        "Left: the UV layout; middle: the model from the front; "
        "right: from the back." },
    { LegendMark::kText, kBackground, "",
        "Drag to turn, right-drag to move, wheel to zoom, "
        "double-click to frame." },
};

// Over the picture, at the top left of each panel.
inline constexpr const char* kPanelCaptions[] = { "UV layout", "Front", "Back" };
