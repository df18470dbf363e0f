// The pieces of one OBJ statement that the keep-everything mode interprets: its keyword,
// the numbers of "v" and "vt" lines, and the corners of "f" lines. Each walks a (p, end)
// range and says where it stopped.
#pragma once

#include "number/digit_run.h"

#include <bit>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>

// kLine: a polyline ("l"), whose points may name texture coordinates too.
enum class ObjKeyword { kOther, kPosition, kTexCoord, kNormal, kFace, kLine };

// Blank: ' ', '\t', '\r', '\v' or '\f', decided by one bit of a mask: this test runs for
// nearly every byte the reader and the writer look at.
inline bool IsObjBlank(char c)
{
    constexpr uint64_t kBlanks = (uint64_t { 1 } << ' ') | (uint64_t { 1 } << '\t')
        | (uint64_t { 1 } << '\r') | (uint64_t { 1 } << '\v') | (uint64_t { 1 } << '\f');
    const auto byte = static_cast<unsigned char>(c);
    return byte <= ' ' && ((kBlanks >> byte) & 1) != 0;
}

inline const char* SkipObjBlanks(const char* p, const char* end)
{
    while (p < end && IsObjBlank(*p))
        ++p;
    return p;
}

// How many blank-separated tokens [p, end) holds, a byte at a time.
inline uint32_t CountObjTokensExact(const char* p, const char* end)
{
    uint32_t count = 0;
    for (p = SkipObjBlanks(p, end); p < end; p = SkipObjBlanks(p, end)) {
        ++count;
        while (p < end && !IsObjBlank(*p))
            ++p;
    }
    return count;
}

// The same, eight bytes at a time: the first pass counts the corners of every face line
// this way, and byte loops made it a tenth of the reader's instructions.
inline uint32_t CountObjTokens(const char* p, const char* end)
{
    if constexpr (std::endian::native != std::endian::little)
        return CountObjTokensExact(p, end);
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHigh = 0x80 * kOnes;
    uint32_t count = 0;
    // The high bit of each byte that is blank; `before` holds that of the byte before p.
    uint64_t before = 0x80;
    while (end - p >= 8) {
        uint64_t chunk = 0;
        std::memcpy(&chunk, p, 8);
        // Bytes from 0x80 up are never blank; below it, each sum stays within its byte.
        const uint64_t low = chunk & ~kHigh;
        const uint64_t space = low ^ (0x20 * kOnes);
        const uint64_t lineFeed = low ^ (0x0A * kOnes);
        const uint64_t isSpace = ~((space + 0x7F * kOnes) | space) & kHigh;
        const uint64_t isLineFeed = ~((lineFeed + 0x7F * kOnes) | lineFeed) & kHigh;
        const uint64_t from9 = (low + 0x77 * kOnes) & kHigh;
        const uint64_t below14 = ~(low + 0x72 * kOnes) & kHigh;
        const uint64_t blank = (isSpace | (from9 & below14 & ~isLineFeed)) & ~chunk & kHigh;
        const uint64_t starts = ~blank & kHigh & ((blank << 8) | before);
        // One bit per byte: the multiplication sums them into the top byte (a library
        // call where the processor has no bit count).
        count += static_cast<uint32_t>(((starts >> 7) * kOnes) >> 56);
        before = blank >> 56;
        p += 8;
    }
    for (bool blankBefore = before != 0; p < end; ++p) {
        const bool blank = IsObjBlank(*p);
        count += static_cast<uint32_t>(blankBefore && !blank);
        blankBefore = blank;
    }
    return count;
}

// The keyword after any leading blanks; `*rest` gets the first byte after it.
ObjKeyword ClassifyObjStatementSlow(const char* p, const char* end, const char** rest);

// The same, with the spellings nearly every line has ("v ", "vt ", "f ") decided inline.
inline ObjKeyword ClassifyObjStatement(const char* p, const char* end, const char** rest)
{
    if (end - p >= 2 && p[1] == ' ') {
        *rest = p + 1;
        if (p[0] == 'v')
            return ObjKeyword::kPosition;
        if (p[0] == 'f')
            return ObjKeyword::kFace;
        if (p[0] == 'l')
            return ObjKeyword::kLine;
    } else if (end - p >= 3 && p[0] == 'v' && p[2] == ' ') {
        *rest = p + 2;
        if (p[1] == 't')
            return ObjKeyword::kTexCoord;
        if (p[1] == 'n')
            return ObjKeyword::kNormal;
    }
    return ClassifyObjStatementSlow(p, end, rest);
}

// One number starting at p, correctly rounded to double: an optional sign, digits with an
// optional point and exponent. It must be finite and end at a blank or at `end`. Returns
// the first byte after it, or nullptr when there is no such number at p.
const char* ScanObjRealExact(const char* p, const char* end, double& value);

// The same, with the numbers nearly every file has (an optional minus sign, at most 15
// digits with an optional point, no exponent) read inline: their digits make an integer
// below 2^53 and the power of ten they are divided by is exact, so one division rounds
// correctly. Everything else goes the exact way. Reading numbers took a sixth of the
// keep-everything mode's instructions through the general parser.
inline const char* ScanObjReal(const char* p, const char* end, double& value)
{
#if FLT_EVAL_METHOD == 0
    static constexpr double kPowersOfTen[16]
        = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15 };
    const char* q = p;
    const bool negative = q < end && *q == '-';
    if (negative)
        ++q;
    const char* digits = q;
    uint64_t mantissa = 0;
    // Unsigned, so that a run too long to fit wraps harmlessly before it is turned away.
    while (q < end && static_cast<unsigned char>(*q - '0') < 10)
        mantissa = mantissa * 10 + static_cast<unsigned char>(*q++ - '0');
    std::ptrdiff_t count = q - digits;
    std::ptrdiff_t fraction = 0;
    if (q < end && *q == '.') {
        const char* point = ++q;
        // Decimals come six or so at a time: eight bytes at once where eight are left.
        if (kDigitRunsByWord && end - q >= 8) {
            const uint64_t bytes = DigitRunBytes(q);
            const int decimals = LeadingDigits(bytes);
            if (decimals > 0 && decimals < 8) {
                mantissa = mantissa * kDigitRunScale[decimals] + DigitRunValue(bytes, decimals);
                q += decimals;
            }
        }
        while (q < end && static_cast<unsigned char>(*q - '0') < 10)
            mantissa = mantissa * 10 + static_cast<unsigned char>(*q++ - '0');
        fraction = q - point;
        count += fraction;
    }
    if (count > 0 && count <= 15 && (q == end || IsObjBlank(*q))) {
        const double magnitude
            = static_cast<double>(mantissa) / kPowersOfTen[static_cast<std::size_t>(fraction)];
        value = negative ? -magnitude : magnitude;
        return q;
    }
#endif
    return ScanObjRealExact(p, end, value);
}

// One face corner as written: vertex, texture and normal references, 0 where absent.
// References keep their sign (negative ones count back from the last element read);
// magnitudes beyond what 32-bit counts can reach are clamped to kObjIndexTooLarge.
struct ObjCornerRef {
    int64_t vertex;
    int64_t tex;
    int64_t normal;
};
inline constexpr int64_t kObjIndexTooLarge = int64_t { 1 } << 40;

// One corner token ("v", "v/t", "v//n", "v/t/n") starting at p and ending at a blank or
// `end`. Returns the first byte after it, or nullptr when it is not a corner. A reference
// written as 0 is returned as 0, for the caller to report.
// Inline below: the face lines' corners are most of what both files hold.
inline const char* ScanObjCorner(const char* p, const char* end, ObjCornerRef& corner, bool& zero);
// The same, a byte at a time: what ScanObjCorner's faster reading is held equal to.
inline const char* ScanObjCornerExact(
    const char* p, const char* end, ObjCornerRef& corner, bool& zero);

// A reference resolved against `seen` elements read so far and `total` in the file:
// the zero-based index, or -1 when it names no element.
inline int32_t ResolveObjIndex(int64_t ref, int32_t seen, int32_t total)
{
    if (ref > 0)
        return ref <= total ? static_cast<int32_t>(ref - 1) : -1;
    if (ref < 0)
        return -ref <= seen ? static_cast<int32_t>(seen + ref) : -1;
    return -1;
}

namespace obj_statement_detail {

// An optional minus sign and at least one digit.
inline const char* ScanReference(const char* p, const char* end, int64_t& ref)
{
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    const char* digits = p;
    int64_t magnitude = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        if (magnitude < kObjIndexTooLarge)
            magnitude = magnitude * 10 + (*p - '0');
        ++p;
    }
    if (p == digits)
        return nullptr;
    if (magnitude > kObjIndexTooLarge)
        magnitude = kObjIndexTooLarge;
    ref = negative ? -magnitude : magnitude;
    return p;
}

// The same, eight bytes at a time: corner references are most of a face line's bytes and
// byte-at-a-time digit loops were a quarter of the mode's instructions. Takes references of
// up to seven digits with eight bytes readable from the first digit; others go the exact way.
inline const char* ScanReferenceFast(const char* p, const char* end, int64_t& ref)
{
    const bool negative = p < end && *p == '-';
    const char* digits = negative ? p + 1 : p;
    if (!kDigitRunsByWord || end - digits < 8)
        return ScanReference(p, end, ref);
    const uint64_t bytes = DigitRunBytes(digits);
    const int count = LeadingDigits(bytes);
    if (count == 8)
        return ScanReference(p, end, ref);
    if (count == 0)
        return nullptr;
    const auto magnitude = static_cast<int64_t>(DigitRunValue(bytes, count));
    ref = negative ? -magnitude : magnitude;
    return digits + count;
}

inline bool AtTokenEnd(const char* p, const char* end)
{
    return p == end || IsObjBlank(*p);
}

using ReferenceScan = const char* (*)(const char*, const char*, int64_t&);

template <ReferenceScan Scan>
inline const char* ScanCorner(const char* p, const char* end, ObjCornerRef& corner, bool& zero)
{
    corner = { 0, 0, 0 };
    p = Scan(p, end, corner.vertex);
    if (p == nullptr)
        return nullptr;
    zero = corner.vertex == 0;
    if (AtTokenEnd(p, end))
        return p;
    if (*p++ != '/')
        return nullptr;
    if (p < end && *p != '/') {
        p = Scan(p, end, corner.tex);
        if (p == nullptr)
            return nullptr;
        zero = zero || corner.tex == 0;
        if (AtTokenEnd(p, end))
            return p;
    }
    if (p == end || *p++ != '/')
        return nullptr;
    p = Scan(p, end, corner.normal);
    if (p == nullptr || !AtTokenEnd(p, end))
        return nullptr;
    zero = zero || corner.normal == 0;
    return p;
}

} // namespace obj_statement_detail

inline const char* ScanObjCorner(const char* p, const char* end, ObjCornerRef& corner, bool& zero)
{
    return obj_statement_detail::ScanCorner<obj_statement_detail::ScanReferenceFast>(
        p, end, corner, zero);
}

inline const char* ScanObjCornerExact(
    const char* p, const char* end, ObjCornerRef& corner, bool& zero)
{
    return obj_statement_detail::ScanCorner<obj_statement_detail::ScanReference>(
        p, end, corner, zero);
}
