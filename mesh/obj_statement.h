// The pieces of one OBJ statement that the keep-everything mode interprets: its keyword,
// the numbers of "v" and "vt" lines, and the corners of "f" lines. Each walks a (p, end)
// range and says where it stopped.
#pragma once

#include <cstdint>

enum class ObjKeyword { kOther, kPosition, kTexCoord, kNormal, kFace };

inline bool IsObjBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

inline const char* SkipObjBlanks(const char* p, const char* end)
{
    while (p < end && IsObjBlank(*p))
        ++p;
    return p;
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
const char* ScanObjReal(const char* p, const char* end, double& value);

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
const char* ScanObjCorner(const char* p, const char* end, ObjCornerRef& corner, bool& zero);
// The same, a byte at a time: what ScanObjCorner's faster reading is held equal to.
const char* ScanObjCornerExact(const char* p, const char* end, ObjCornerRef& corner, bool& zero);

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
