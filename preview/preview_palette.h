// The picture's colours. Pure red tones (R >= 200, G <= 80, B <= 80) mean "this face found
// no UVs" and nothing else, so no other colour here may be one.
#pragma once

#include "preview/preview_image.h"

inline constexpr Rgb kBackground = { 38, 40, 44 };
inline constexpr Rgb kGridLine = { 58, 61, 67 };
inline constexpr Rgb kTileOutline = { 120, 124, 134 };
inline constexpr Rgb kUvEdge = { 150, 205, 245 };

// Model surfaces: grey with a touch of blue, `light` in [0, 1].
inline Rgb ShadedGrey(double light)
{
    const auto v = static_cast<uint8_t>(70 + 170 * light);
    return { v, v, static_cast<uint8_t>(v + 12) };
}

// Faces that found no UVs: red from 200 to 255, `light` in [0, 1].
inline Rgb ShadedRed(double light)
{
    return { static_cast<uint8_t>(200 + 55 * light), static_cast<uint8_t>(28 * light),
        static_cast<uint8_t>(28 * light) };
}

// Faces found by walking the mesh (--topology): teal, `light` in [0, 1]; red stays under
// 80, so it is never taken for the red of faces without UVs.
inline Rgb ShadedTeal(double light)
{
    return { static_cast<uint8_t>(20 + 40 * light), static_cast<uint8_t>(100 + 120 * light),
        static_cast<uint8_t>(110 + 120 * light) };
}

inline bool IsUnmatchedRed(Rgb c)
{
    return c.r >= 200 && c.g <= 80 && c.b <= 80;
}

// The ring around a face without UVs that stands alone, so that one among millions is
// found at a glance: amber, green far above 80.
inline constexpr Rgb kFailureHalo = { 255, 196, 40 };
// Faces picked out in the window's list, and the ring around those standing alone.
inline constexpr Rgb kSelected = { 236, 84, 236 };
inline constexpr Rgb kSelectedHalo = { 250, 180, 250 };

// A pixel where faces without UVs are fewer than half of the faces under it: `surface`
// taken towards rose by their `share` (0 to 1/2). The rose's green and blue stay above 80
// over the surface colours, and its red below 200 over the background, so a tint is never
// the red.
inline Rgb TintedRose(Rgb surface, double share)
{
    constexpr Rgb kRose = { 240, 90, 100 };
    const double t = 0.25 + (share < 0.5 ? share : 0.5);
    const auto mix = [t](uint8_t from, uint8_t to) {
        return static_cast<uint8_t>(from + (to - from) * t + 0.5);
    };
    Rgb tint = { mix(surface.r, kRose.r), mix(surface.g, kRose.g), mix(surface.b, kRose.b) };
    // The palette's surfaces never land here; a surface of another colour might.
    if (IsUnmatchedRed(tint))
        tint.g = tint.b = 81;
    return tint;
}
