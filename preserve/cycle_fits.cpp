/*
 * Computes the fallback lengths from which FitRotations resumes after a mismatch or a first full
 * match.
 */
#include "preserve/cycle_fits.h"

void CycleFailure(const int32_t* a, int32_t n, int32_t* failure)
{
    assert(n > 0);
    failure[0] = 0;
    int32_t length = 0;
    for (int32_t i = 1; i < n; ++i) {
        // For 1 1 2 1 1 1, the last item cuts length from 2 to 1, then extends it.
        while (length > 0 && a[i] != a[length])
            length = failure[length - 1];
        if (a[i] == a[length])
            ++length;
        failure[i] = length;
    }
}
