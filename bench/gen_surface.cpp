/*
 * Lists a patch grid's faces row by row, drawing from the caller's rng only when mixed, so an
 * unmixed call leaves that stream untouched.
 */
#include "bench/gen_surface.h"

std::vector<GenFace> MakeGridFaces(
    int patches, int32_t width, int32_t height, int32_t cut, bool mixed, SplitMix64& rng)
{
    std::vector<GenFace> faces;
    faces.reserve(static_cast<std::size_t>(patches) * static_cast<std::size_t>(width)
        * static_cast<std::size_t>(height));
    for (uint8_t patch = 0; patch < patches; ++patch) {
        for (int32_t b = 0; b < height; ++b) {
            for (int32_t a = 0; a < width; ++a) {
                // Both cells must lie on one side of the cut: with width 6 and cut 3, a = 2 is
                // refused and a = 4 allowed.
                const bool pairStart
                    = a % 2 == 0 && a + 1 < width && (cut == 0 || a + 1 < cut || a >= cut);
                if (mixed && pairStart && rng.Below(16) == 0) {
                    faces.push_back({ patch, kHexagon, a, b });
                    // The hexagon already covers the next cell.
                    ++a;
                } else if (mixed && rng.Below(8) == 0) {
                    faces.push_back({ patch, kLowerTriangle, a, b });
                    faces.push_back({ patch, kUpperTriangle, a, b });
                } else {
                    faces.push_back({ patch, kQuad, a, b });
                }
            }
        }
    }
    return faces;
}
