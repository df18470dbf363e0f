/*
 * Finds where text lines stop and tallies OBJ vertex, texture and face lines over a raw byte
 * range. Both scans test 16 bytes per step under SSE2 and leave the rest to a byte loop, which is
 * the whole scan elsewhere. Neither reads at or past `end`, so the buffer needs no terminator.
 */
#include "mesh/line_scan.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

inline bool IsLineStop(char c)
{
    return c == '\n' || c == '\r' || c == '\0';
}

inline void CountLine(LineKindCounts& counts, const char* p, const char* end)
{
    // A line feed in the first two bytes fails the letter tests below, so p[2] is the only one to
    // check here: "v " followed by a line feed has two bytes and is not counted.
    if (end - p < 3 || p[2] == '\n')
        return;
    if (p[0] == 'v') {
        counts.vertices += p[1] == ' ';
        counts.texCoords += p[1] == 't' && p[2] == ' ';
    } else if (p[0] == 'f') {
        counts.faces += p[1] == ' ';
    }
}

} // namespace

const char* FindLineStop(const char* p, const char* end)
{
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits
            = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr)),
                _mm_cmpeq_epi8(bytes, zero));
        const int mask = _mm_movemask_epi8(hits);
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p < end && !IsLineStop(*p))
        ++p;
    return p;
}

LineKindCounts CountLineKinds(const char* p, const char* end)
{
    LineKindCounts counts;
    if (p < end)
        CountLine(counts, p, end);
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)));
        while (mask != 0) {
            CountLine(counts, p + __builtin_ctz(mask) + 1, end);
            // Clears the lowest set bit: 0b10010 becomes 0b10000.
            mask &= mask - 1;
        }
        p += 16;
    }
#endif
    for (; p < end; ++p) {
        if (*p == '\n')
            CountLine(counts, p + 1, end);
    }
    return counts;
}
