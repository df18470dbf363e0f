#include "mesh/obj_statement.h"

#include <fast_float/fast_float.h>

#include <bit>
#include <cmath>
#include <cstring>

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

// The same, eight bytes at a time: corner references are most of a face line's bytes and
// byte-at-a-time digit loops were a quarter of the mode's instructions. Takes references of
// up to seven digits with eight bytes readable from the first digit; others go the exact way.
const char* ScanReferenceFast(const char* p, const char* end, int64_t& ref)
{
    if constexpr (std::endian::native != std::endian::little)
        return ScanReference(p, end, ref);
    const bool negative = p < end && *p == '-';
    const char* digits = negative ? p + 1 : p;
    if (end - digits < 8)
        return ScanReference(p, end, ref);
    uint64_t chunk = 0;
    std::memcpy(&chunk, digits, 8);
    // A byte is a digit when its high half is 3 and stays 3 with 6 added. A carry out of a
    // byte comes only from a non-digit, and only bytes after the first non-digit see it.
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    const uint64_t nonDigit = ((chunk & (0xF0 * kOnes)) ^ (0x30 * kOnes))
        | (((chunk + 0x06 * kOnes) & (0xF0 * kOnes)) ^ (0x30 * kOnes));
    if (nonDigit == 0)
        return ScanReference(p, end, ref);
    const int count = std::countr_zero(nonDigit) >> 3;
    if (count == 0)
        return nullptr;
    // The digits to the top bytes, zero digits before them; a borrow from a non-digit below
    // '0' only reaches the bytes shifted out.
    uint64_t value = (chunk - 0x30 * kOnes) << (8 * (8 - count));
    value = value * 10 + (value >> 8);
    value = (((value & 0x000000FF000000FFull) * (100 + (1000000ull << 32)))
                + (((value >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32))))
        >> 32;
    const auto magnitude = static_cast<int64_t>(static_cast<uint32_t>(value));
    ref = negative ? -magnitude : magnitude;
    return digits + count;
}

bool AtTokenEnd(const char* p, const char* end)
{
    return p == end || IsObjBlank(*p);
}

using ReferenceScan = const char* (*)(const char*, const char*, int64_t&);

template <ReferenceScan Scan>
const char* ScanCorner(const char* p, const char* end, ObjCornerRef& corner, bool& zero)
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

} // namespace

const char* ScanObjCorner(const char* p, const char* end, ObjCornerRef& corner, bool& zero)
{
    return ScanCorner<ScanReferenceFast>(p, end, corner, zero);
}

const char* ScanObjCornerExact(const char* p, const char* end, ObjCornerRef& corner, bool& zero)
{
    return ScanCorner<ScanReference>(p, end, corner, zero);
}
