#include "number/number_scan.h"

#include "number/big_unsigned.h"
#include "number/digit_run.h"

#include <bit>
#include <cstring>

namespace {

// The legacy scanner's conversion buffer: characters of a number beyond this many after
// the sign are not part of it (they start the next field).
constexpr int kMaxNumberChars = 349;

// With at most 349 digits, any exponent beyond this already puts the value far outside
// the float range in either direction, so accumulation can stop growing here.
constexpr int32_t kExponentCap = 100000;

constexpr uint32_t kFloatInfinityBits = 0x7F800000u;

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

inline unsigned DigitOf(char c)
{
    return static_cast<unsigned>(c - '0');
}

inline const char* SkipSpace(const char* p, const char* end)
{
    while (p != end && IsScanSpace(*p))
        ++p;
    return p;
}

inline const char* NumberLimit(const char* p, const char* end)
{
    return end - p > kMaxNumberChars ? p + kMaxNumberChars : end;
}

// The e/E quirk: once a digit has been read, the letter and a directly following sign are
// taken even without exponent digits (the value then ignores them).
const char* ScanExponent(const char* p, const char* lim, int32_t& exponent)
{
    exponent = 0;
    if (p == lim || (*p != 'e' && *p != 'E'))
        return p;
    ++p;
    bool negative = false;
    if (p != lim && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    int32_t value = 0;
    for (; p != lim && IsDigit(*p); ++p) {
        if (value < kExponentCap)
            value = value * 10 + static_cast<int32_t>(DigitOf(*p));
    }
    exponent = negative ? -value : value;
    return p;
}

inline float FloatFromBits(uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

// Assembles the float q * 2^s, where s is the unit in the last place of the float range
// the value fell in (-149 for subnormals) and q < 2^24 after rounding, or exactly 2^24
// when rounding carried into the next binade.
inline uint32_t FloatBitsFromScaled(uint64_t q, int s)
{
    if (q == (uint64_t { 1 } << 24)) {
        q >>= 1;
        ++s;
    }
    if (q < (uint64_t { 1 } << 23))
        return static_cast<uint32_t>(q);
    const int biased = s + 150;
    if (biased >= 255)
        return kFloatInfinityBits;
    return (static_cast<uint32_t>(biased) << 23) | (static_cast<uint32_t>(q) & 0x7FFFFFu);
}

// Doubles nearest to 10^-65 .. 10^38. Below 10^-65 even nineteen nines give less than
// 2^-150 (zero); from 10^39 up every value is past the float range.
constexpr int kPow10Min = -65;
constexpr int kPow10Max = 38;
constexpr double kPow10[] = {
    1e-65,
    1e-64,
    1e-63,
    1e-62,
    1e-61,
    1e-60,
    1e-59,
    1e-58,
    1e-57,
    1e-56,
    1e-55,
    1e-54,
    1e-53,
    1e-52,
    1e-51,
    1e-50,
    1e-49,
    1e-48,
    1e-47,
    1e-46,
    1e-45,
    1e-44,
    1e-43,
    1e-42,
    1e-41,
    1e-40,
    1e-39,
    1e-38,
    1e-37,
    1e-36,
    1e-35,
    1e-34,
    1e-33,
    1e-32,
    1e-31,
    1e-30,
    1e-29,
    1e-28,
    1e-27,
    1e-26,
    1e-25,
    1e-24,
    1e-23,
    1e-22,
    1e-21,
    1e-20,
    1e-19,
    1e-18,
    1e-17,
    1e-16,
    1e-15,
    1e-14,
    1e-13,
    1e-12,
    1e-11,
    1e-10,
    1e-9,
    1e-8,
    1e-7,
    1e-6,
    1e-5,
    1e-4,
    1e-3,
    1e-2,
    1e-1,
    1e0,
    1e1,
    1e2,
    1e3,
    1e4,
    1e5,
    1e6,
    1e7,
    1e8,
    1e9,
    1e10,
    1e11,
    1e12,
    1e13,
    1e14,
    1e15,
    1e16,
    1e17,
    1e18,
    1e19,
    1e20,
    1e21,
    1e22,
    1e23,
    1e24,
    1e25,
    1e26,
    1e27,
    1e28,
    1e29,
    1e30,
    1e31,
    1e32,
    1e33,
    1e34,
    1e35,
    1e36,
    1e37,
    1e38,
};
static_assert(sizeof(kPow10) / sizeof(kPow10[0]) == kPow10Max - kPow10Min + 1);

// The approximation d below is within 3.01 units in its last place of the exact value
// (three roundings: the mantissa to double, 10^e to double, the product; plus under
// 10^-18 relative for digits past the nineteenth). Unless d lies within this many units
// of a float midpoint, the exact value lies on the same side of every midpoint as d and
// rounds to the same float.
constexpr uint64_t kMidpointMargin = 8;

// mantissa * 10^exponent from the first 19 significant digits of [p, end), digits and at
// most one point; later digits only shift the exponent. Past the 19th significant digit
// the mantissa is at least 10^18, so the dropped rest is under 10^-18 of the value.
void ReadFirst19Significant(const char* p, const char* end, uint64_t& mantissa, int32_t& exponent)
{
    mantissa = 0;
    exponent = 0;
    int significant = 0;
    bool fraction = false;
    for (; p != end; ++p) {
        if (*p == '.') {
            fraction = true;
        } else if (significant < 19) {
            mantissa = mantissa * 10 + DigitOf(*p);
            significant += mantissa != 0;
            exponent -= fraction;
        } else {
            exponent += !fraction;
        }
    }
}

} // namespace

const char* ScanFloatExact(const char* p, const char* end, float& out)
{
    p = SkipSpace(p, end);
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    const char* const lim = NumberLimit(p, end);

    // value = digits * 10^exponent, leading zeros dropped from digits.
    char digits[kMaxNumberChars];
    int count = 0;
    int32_t exponent = 0;
    bool anyDigit = false;
    for (; p != lim && IsDigit(*p); ++p) {
        anyDigit = true;
        if (count != 0 || *p != '0')
            digits[count++] = *p;
    }
    if (p != lim && *p == '.') {
        ++p;
        for (; p != lim && IsDigit(*p); ++p) {
            anyDigit = true;
            --exponent;
            if (count != 0 || *p != '0')
                digits[count++] = *p;
        }
    }
    if (!anyDigit)
        return nullptr;
    int32_t written = 0;
    p = ScanExponent(p, lim, written);
    exponent += written;

    const uint32_t sign = negative ? 0x80000000u : 0u;
    if (count == 0) {
        out = FloatFromBits(sign);
        return p;
    }
    // 10^(count-1+exponent) <= value < 10^(count+exponent).
    if (count + exponent >= 40) { // value >= 10^39 > 2^128
        out = FloatFromBits(sign | kFloatInfinityBits);
        return p;
    }
    if (count + exponent <= -46) { // value < 10^-46 < 2^-150, half the smallest float
        out = FloatFromBits(sign);
        return p;
    }

    // value = num / den exactly.
    BigUnsigned num;
    BigUnsigned den(1);
    for (int i = 0; i < count; ++i) {
        num.MulSmall(10);
        num.AddSmall(DigitOf(digits[i]));
    }
    if (exponent >= 0)
        num.MulPow(10, exponent);
    else
        den.MulPow(10, -exponent);

    // k with 2^k <= value < 2^(k+1): the bit lengths pin it to one of two candidates.
    int k = num.BitLength() - den.BitLength();
    {
        BigUnsigned a = num;
        BigUnsigned b = den;
        if (k >= 0)
            b.ShiftLeft(k);
        else
            a.ShiftLeft(-k);
        if (Compare(a, b) < 0)
            --k;
    }
    if (k >= 128) {
        out = FloatFromBits(sign | kFloatInfinityBits);
        return p;
    }

    // q = floor(value / 2^s) with s the float's unit in the last place; q < 2^24.
    const int s = (k < -126 ? -126 : k) - 23;
    BigUnsigned a = num;
    BigUnsigned b = den;
    if (s >= 0)
        b.ShiftLeft(s);
    else
        a.ShiftLeft(-s);
    uint64_t q = 0;
    for (int bit = 23; bit >= 0; --bit) {
        BigUnsigned t = b;
        t.ShiftLeft(bit);
        if (Compare(a, t) >= 0) {
            a.Subtract(t);
            q |= uint64_t { 1 } << bit;
        }
    }
    // The remainder against half a unit: above rounds up, exactly half goes toward zero
    // (the legacy rule, unlike IEEE ties-to-even), below rounds down. 2^128 counts as the
    // float above the largest one, so only values past the midpoint 2^128 - 2^103 overflow.
    a.ShiftLeft(1);
    if (Compare(a, b) > 0)
        ++q;
    out = FloatFromBits(sign | FloatBitsFromScaled(q, s));
    return p;
}

namespace {

// The digits of an integer: accumulated modulo 2^32, one byte at a time.
inline const char* AccumulateDigits(const char* p, const char* end, uint32_t& value)
{
    for (; p != end && IsDigit(*p); ++p)
        value = value * 10u + DigitOf(*p);
    return p;
}

// The same for a run of up to seven digits that ends within the eight bytes at p (all
// before end), taken in one go: the common index of a face line, the common fraction of
// a coordinate. Returns nullptr, with nothing read, when the run does not end there (or
// on a big-endian machine).
inline const char* ShortDigitRun(const char* p, const char* end, uint32_t& value)
{
    if (!kDigitRunsByWord || end - p < 8)
        return nullptr;
    const uint64_t bytes = DigitRunBytes(p);
    const int digits = LeadingDigits(bytes);
    if (digits == 8)
        return nullptr;
    if (digits == 0) {
        value = 0;
        return p;
    }
    value = DigitRunValue(bytes, digits);
    return p + digits;
}

// A run of digits appended to `mantissa` (modulo 2^64, like the digit loop).
inline const char* AppendDigits(const char* p, const char* lim, uint64_t& mantissa)
{
    uint32_t run = 0;
    if (const char* q = ShortDigitRun(p, lim, run)) {
        mantissa = mantissa * kDigitRunScale[q - p] + run;
        return q;
    }
    for (; p != lim && IsDigit(*p); ++p)
        mantissa = mantissa * 10 + DigitOf(*p);
    return p;
}

} // namespace

const char* ScanFloat(const char* p, const char* end, float& out)
{
    const char* const start = p;
    p = SkipSpace(p, end);
    // Branch-free: the sign of coordinates is a coin toss.
    const bool negative = p != end && *p == '-';
    p += p != end && (*p == '+' || *p == '-');
    const char* const lim = NumberLimit(p, end);

    // value ~ mantissa * 10^exponent. Typical numbers have at most 19 digits, which fit in
    // 64 bits whatever they are; longer ones (the mantissa then wrapped, harmlessly in
    // unsigned arithmetic) are read again keeping only their first 19 significant digits.
    const char* const number = p;
    uint64_t mantissa = 0;
    p = AppendDigits(p, lim, mantissa);
    const char* const integerEnd = p;
    const char* fractionStart = p;
    if (p != lim && *p == '.') {
        fractionStart = ++p;
        p = AppendDigits(p, lim, mantissa);
    }
    const int32_t fractionDigits = static_cast<int32_t>(p - fractionStart);
    const int32_t digitCount = static_cast<int32_t>(integerEnd - number) + fractionDigits;
    if (digitCount == 0)
        return nullptr;
    int32_t exponent = -fractionDigits;
    if (digitCount > 19)
        ReadFirst19Significant(number, p, mantissa, exponent);
    int32_t written = 0;
    p = ScanExponent(p, lim, written);
    exponent += written;

    const uint32_t sign = negative ? 0x80000000u : 0u;
    if (mantissa == 0) {
        out = FloatFromBits(sign);
        return p;
    }
    if (exponent > kPow10Max) { // value >= 10^39
        out = FloatFromBits(sign | kFloatInfinityBits);
        return p;
    }
    if (exponent < kPow10Min) { // value < 10^19 * 10^-66 < 2^-150
        out = FloatFromBits(sign);
        return p;
    }

    // Below 2^53 the conversion is exact on every target; above, two exact int-to-double
    // steps and one rounded add, the same everywhere (no x87 rounding of a 64-bit load).
    const double wide = (mantissa >> 53) == 0
        ? static_cast<double>(static_cast<int64_t>(mantissa))
        : static_cast<double>(static_cast<uint32_t>(mantissa >> 32)) * 4294967296.0
            + static_cast<double>(static_cast<uint32_t>(mantissa));
    const double d = wide * kPow10[exponent - kPow10Min];

    const uint64_t bits = std::bit_cast<uint64_t>(d);
    const uint32_t biased = static_cast<uint32_t>(bits >> 52); // d is positive and normal
    if (biased - (1023u - 126u) < 254u) {
        // d in [2^-126, 2^128): the float keeps the top 24 of the double's 53 bits. A carry
        // out of the rounding runs into the exponent field, as it should, and from the
        // largest binade on into the infinity bits.
        constexpr uint64_t kHalf = uint64_t { 1 } << 28;
        const uint64_t rest = bits & ((uint64_t { 1 } << 29) - 1);
        if (rest - (kHalf - kMidpointMargin) <= 2 * kMidpointMargin)
            return ScanFloatExact(start, end, out);
        const uint64_t rounded = (bits >> 29) - (uint64_t { 1023 - 127 } << 23) + (rest > kHalf);
        out = FloatFromBits(sign | static_cast<uint32_t>(rounded));
        return p;
    }
    const uint64_t m = (bits & ((uint64_t { 1 } << 52) - 1)) | (uint64_t { 1 } << 52);
    const int e2 = static_cast<int>(biased) - 1075; // d = m * 2^e2
    const int unbiased = static_cast<int>(biased) - 1023;
    const int s = (unbiased < -126 ? -126 : unbiased) - 23;
    const int shift = s - e2; // 29 in the normal float range, more for subnormals
    uint64_t q = 0;
    if (shift < 55) {
        q = m >> shift;
        const uint64_t rest = m & ((uint64_t { 1 } << shift) - 1);
        const uint64_t half = uint64_t { 1 } << (shift - 1);
        if (rest + kMidpointMargin >= half && rest <= half + kMidpointMargin)
            return ScanFloatExact(start, end, out);
        q += rest > half;
    }
    // From shift 55 on, d < 2^53 * 2^e2 <= 2^-151: far below half the smallest float.
    out = FloatFromBits(sign | FloatBitsFromScaled(q, s));
    return p;
}

namespace {

// ScanInt's body, inlined into the face-line scanner, which reads eight of them a line
// (measured: loading 5 to 7% faster than calling ScanInt there).
template <bool kFast> inline const char* ScanIntInline(const char* p, const char* end, int32_t& out)
{
    p = SkipSpace(p, end);
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p == end || !IsDigit(*p))
        return nullptr;
    uint32_t value = 0;
    const char* quick = kFast ? ShortDigitRun(p, end, value) : nullptr;
    p = quick != nullptr ? quick : AccumulateDigits(p, end, value);
    if (negative)
        value = 0u - value;
    out = static_cast<int32_t>(value);
    return p;
}

} // namespace

const char* ScanInt(const char* p, const char* end, int32_t& out)
{
    return ScanIntInline<true>(p, end, out);
}

const char* ScanIntExact(const char* p, const char* end, int32_t& out)
{
    return ScanIntInline<false>(p, end, out);
}

namespace {

// "%*s": white space, then one run of anything else; fails on a blank or empty rest.
const char* SkipKeyword(const char* p, const char* end)
{
    p = SkipSpace(p, end);
    if (p == end)
        return nullptr;
    while (p != end && !IsScanSpace(*p))
        ++p;
    return p;
}

} // namespace

int ScanKeywordFloats(const char* p, const char* end, float out[3])
{
    p = SkipKeyword(p, end);
    if (p == nullptr)
        return 0;
    for (int i = 0; i < 3; ++i) {
        p = ScanFloat(p, end, out[i]);
        if (p == nullptr)
            return i;
    }
    return 3;
}

int ScanKeywordFacePairs(const char* p, const char* end, int32_t out[8])
{
    p = SkipKeyword(p, end);
    if (p == nullptr)
        return 0;
    for (int i = 0; i < 8; ++i) {
        // The slash is a literal of the format: matched right here, no white space first.
        if (i % 2 == 1) {
            if (p == end || *p != '/')
                return i;
            ++p;
        }
        p = ScanIntInline<true>(p, end, out[i]);
        if (p == nullptr)
            return i;
    }
    return 8;
}
