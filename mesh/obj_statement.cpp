#include "mesh/obj_statement.h"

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
    if (length == 2 && word[0] == 'v' && word[1] == 't')
        return ObjKeyword::kTexCoord;
    if (length == 2 && word[0] == 'v' && word[1] == 'n')
        return ObjKeyword::kNormal;
    return ObjKeyword::kOther;
}

const char* ScanObjReal(const char* p, const char* end, double& value)
{
    // The parser takes a minus sign but not a plus, which some exporters write.
    const char* start = p < end && *p == '+' && end - p > 1 && p[1] != '-' ? p + 1 : p;
    const auto result = fast_float::from_chars(start, end, value);
    if (result.ec != std::errc() || !std::isfinite(value))
        return nullptr;
    if (result.ptr < end && !IsObjBlank(*result.ptr))
        return nullptr;
    return result.ptr;
}

namespace {

// An optional minus sign and at least one digit.
const char* ScanReference(const char* p, const char* end, int64_t& ref)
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

bool AtTokenEnd(const char* p, const char* end)
{
    return p == end || IsObjBlank(*p);
}

} // namespace

const char* ScanObjCorner(const char* p, const char* end, ObjCornerRef& corner, bool& zero)
{
    corner = { 0, 0, 0 };
    p = ScanReference(p, end, corner.vertex);
    if (p == nullptr)
        return nullptr;
    zero = corner.vertex == 0;
    if (AtTokenEnd(p, end))
        return p;
    if (*p++ != '/')
        return nullptr;
    if (p < end && *p != '/') {
        p = ScanReference(p, end, corner.tex);
        if (p == nullptr)
            return nullptr;
        zero = zero || corner.tex == 0;
        if (AtTokenEnd(p, end))
            return p;
    }
    if (p == end || *p++ != '/')
        return nullptr;
    p = ScanReference(p, end, corner.normal);
    if (p == nullptr || !AtTokenEnd(p, end))
        return nullptr;
    zero = zero || corner.normal == 0;
    return p;
}
