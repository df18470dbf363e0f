// The rotations that lay one cycle of n items on another, forwards or backwards, found by
// string matching (Knuth-Morris-Pratt over the second cycle read twice round): time
// linear in n however often items repeat, where trying every rotation corner by corner
// takes n^2 on a cycle of one repeated item.
//
// The rotations that fit in one direction are those of the first one plus the multiples
// of a step (the period of the second cycle, a divisor of n; n when it has none), which is
// all a caller needs to know of them.
#pragma once

#include <cassert>
#include <cstdint>

// failure[i]: the length of the longest proper prefix of a[0 .. i] that also ends it.
// Both hold n > 0 items.
void CycleFailure(const int32_t* a, int32_t n, int32_t* failure);

struct CycleRotations {
    // The lowest fitting r in [0, n), or -1 when none fits; every fitting r is first plus
    // a multiple of step.
    int32_t first;
    int32_t step;
};

// The r for which b(j) equals a[i] for every i, with j = (r + i) mod n, or (`backwards`)
// j = (r - i) mod n. `failure` is CycleFailure of `a`; b(j) gives item j of the other
// cycle. With `onlyAny`, the search stops at the first fit (whose step is then unknown:
// reported as n).
template <class Item>
CycleRotations FitRotations(
    const int32_t* a, const int32_t* failure, int32_t n, Item&& b, bool backwards, bool onlyAny)
{
    assert(n > 0);
    // Text position k holds item k (forwards) or -k (backwards), mod n: a match of a
    // starting at q < n is r = q forwards, r = -q backwards.
    int32_t starts[2];
    int32_t found = 0;
    int32_t matched = 0;
    for (int32_t k = 0, j = 0; k < 2 * n - 1; ++k) {
        const int32_t item = b(j);
        while (matched > 0 && a[matched] != item)
            matched = failure[matched - 1];
        if (a[matched] == item)
            ++matched;
        if (matched == n) {
            starts[found++] = k - n + 1;
            if (found == 2 || onlyAny)
                break;
            matched = failure[n - 1];
        }
        if (backwards)
            j = j == 0 ? n - 1 : j - 1;
        else
            j = j + 1 == n ? 0 : j + 1;
    }
    if (found == 0)
        return { -1, n };
    const int32_t step = found == 2 ? starts[1] - starts[0] : n;
    if (!backwards)
        return { starts[0], step };
    // The fits are -starts[0] plus multiples of step, of which the lowest in [0, n) is
    // below step.
    const int32_t r = starts[0] == 0 ? 0 : n - starts[0];
    return { r % step, step };
}
