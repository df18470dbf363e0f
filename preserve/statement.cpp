/*
 * The slow paths behind the header's inline readers, taking what those pass on, such as a keyword
 * after leading blanks or a number with an exponent.
 */
#include "preserve/statement.h"

#include <fast_float/fast_float.h>

#include <cmath>

ObjKeyword ClassifyObjStatementSlow(const char* p, const char* end, const char** rest)
{
    p = SkipObjBlanks(p, end);
    const char* word = p;
    while (p < end && !IsObjBlank(*p))
        ++p;
    *rest = p;
    const auto length = p - word;
    if (length == 1 && word[0] == 'v')
        return ObjKeyword::kPosition;
    if (length == 1 && word[0] == 'f')
        return ObjKeyword::kFace;
    if (length == 1 && word[0] == 'l')
        return ObjKeyword::kLine;
    if (length == 2 && word[0] == 'v' && word[1] == 't')
        return ObjKeyword::kTexCoord;
    if (length == 2 && word[0] == 'v' && word[1] == 'n')
        return ObjKeyword::kNormal;
    // A blank line ends up here with length 0, and so does a longer word such as "vp".
    return ObjKeyword::kOther;
}

const char* ScanObjRealExact(const char* p, const char* end, double& value)
{
    // The parser takes a minus sign but not a plus, which some exporters write.
    const char* start = p < end && *p == '+' && end - p > 1 && p[1] != '-' ? p + 1 : p;
    const auto result = fast_float::from_chars(start, end, value);
    // The parser also accepts "inf" and "nan", which must not pass as numbers here.
    if (result.ec != std::errc() || !std::isfinite(value))
        return nullptr;
    // Turns away "1.5x", though value already holds 1.5 by then.
    if (result.ptr < end && !IsObjBlank(*result.ptr))
        return nullptr;
    return result.ptr;
}
