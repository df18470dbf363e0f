/*
 * Displaces a finished position list for one of the move kinds, vertex by vertex, in 64-bit
 * integer arithmetic where values are scaled. The random draws are used by kNudge alone.
 */
#include "bench/gen_move.h"

#include "bench/gen_surface.h"

#include <cstddef>

namespace {

// x * 254 / 100 rounded half away from zero.
int64_t TimesInch(int64_t x)
{
    // Widened first, since an int32 times 254 can overflow 32 bits. For x = -25, scaled is -6350
    // and the result -(6400 / 100) = -64.
    const int64_t scaled = x * 254;
    return scaled >= 0 ? (scaled + 50) / 100 : -((-scaled + 50) / 100);
}

} // namespace

const char* GenMoveName(GenMove move)
{
    switch (move) {
    case GenMove::kWhole:
        return "whole";
    case GenMove::kNudge:
        return "nudge";
    case GenMove::kHalf:
        return "half";
    default:
        return nullptr;
    }
}

std::vector<int32_t> MovedPositions(
    const std::vector<int32_t>& positions, GenMove move, uint64_t seed)
{
    std::vector<int32_t> moved = positions;
    // A stream of its own, so that the UV file's draws stay those of the unmoved pair.
    SplitMix64 rng(seed ^ 0x3C3C3C3CC3C3C3C3ull);
    for (std::size_t i = 0; i + 2 < moved.size(); i += 3) {
        // Read from the input, not from moved: kWhole swaps y and z, so both old values must
        // outlive the first write.
        const int64_t x = positions[i];
        const int64_t y = positions[i + 1];
        const int64_t z = positions[i + 2];
        switch (move) {
        case GenMove::kWhole:
            moved[i] = static_cast<int32_t>(TimesInch(x) + 500000);
            moved[i + 1] = static_cast<int32_t>(TimesInch(-z) - 1250000);
            moved[i + 2] = static_cast<int32_t>(TimesInch(y) + 2000000);
            break;
        case GenMove::kNudge:
            // Below(2001) gives 0 to 2000, so each coordinate shifts by -1000 to 1000.
            for (std::size_t k = 0; k < 3; ++k)
                moved[i + k] += static_cast<int32_t>(rng.Below(2001)) - 1000;
            break;
        case GenMove::kHalf:
            if (x > 0)
                moved[i + 1] = static_cast<int32_t>(y + 3000);
            break;
        case GenMove::kNone:
            break;
        }
    }
    return moved;
}
