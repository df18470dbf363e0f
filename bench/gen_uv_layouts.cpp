/*
 * Turns a coordinate's index back into tile, column and row, undoing Index, and places it inside
 * its tile with a margin.
 */
#include "bench/gen_uv_layouts.h"

namespace {

// num / den in whole millionths, rounded half up; num >= 0, den > 0.
int32_t Millionths(int64_t num, int64_t den)
{
    return static_cast<int32_t>((num * 2000000 + den) / (2 * den));
}

} // namespace

void GenSculptUVs::Value(int32_t index, int32_t& u, int32_t& v) const
{
    const int32_t face = index / ((n + 1) * (n + 1));
    const int32_t rest = index % ((n + 1) * (n + 1));
    const int64_t a = rest % (n + 1);
    const int64_t b = rest / (n + 1);
    const int64_t col = face % 3;
    const int64_t row = face / 3;
    // In 192nds of the width a tile spans 64 and its columns run from 1 to 63, so neighbouring
    // tiles never touch.
    u = Millionths(64 * n * col + n + 62 * a, 192 * static_cast<int64_t>(n));
    v = Millionths(64 * n * row + n + 62 * b, 128 * static_cast<int64_t>(n));
}

void GenSourceUVs::Value(int32_t index, int32_t& u, int32_t& v) const
{
    const int64_t island = index / PerIsland();
    const int32_t rest = index % PerIsland();
    const int64_t a = rest % (Half() + 1);
    const int64_t b = rest / (Half() + 1);
    const int64_t col = island % 4;
    const int64_t row = island / 4;
    // Here a counts from the island's own left edge, 0 to n/2, so columns run from 3 to 34 of the
    // island's 48.
    u = Millionths(48 * n * col + 3 * n + 62 * a, 192 * static_cast<int64_t>(n));
    v = Millionths(64 * n * row + n + 62 * b, 192 * static_cast<int64_t>(n));
}
