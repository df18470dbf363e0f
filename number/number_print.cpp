#include "number/number_print.h"

#include "number/big_unsigned.h"
#include "number/put_text.h"

#include <bit>
#include <cstring>

namespace {

constexpr char kDigitPairs[] = "00010203040506070809"
                               "10111213141516171819"
                               "20212223242526272829"
                               "30313233343536373839"
                               "40414243444546474849"
                               "50515253545556575859"
                               "60616263646566676869"
                               "70717273747576777879"
                               "80818283848586878889"
                               "90919293949596979899";

// Infinities and NaNs in the legacy runtime's forms, precision 6 included. A float NaN
// widened to double is always quiet. The legacy runtime calls the negative NaN with an
// empty payload (the one x86 arithmetic produces) "indefinite"; every other NaN is a
// quiet NaN with its sign.
char* FormatSpecial(uint32_t bits, char* out)
{
    const bool negative = (bits >> 31) != 0;
    const uint32_t payload = bits & 0x7FFFFFu;
    if (payload == 0)
        return PutText(negative ? "-1.#INF00" : "1.#INF00", out);
    if (negative && payload == 0x400000u)
        return PutText("-1.#IND00", out);
    return PutText(negative ? "-1.#QNAN0" : "1.#QNAN0", out);
}

constexpr uint32_t kPowersOfTen[]
    = { 1u, 10u, 100u, 1000u, 10000u, 100000u, 1000000u, 10000000u, 100000000u, 1000000000u };

inline void WritePair(uint32_t pair, char* out)
{
    std::memcpy(out, kDigitPairs + 2 * pair, 2);
}

// Decimal digits of value, from the bit length and one comparison instead of a loop.
inline int DigitCount(uint32_t value)
{
    // 1233 / 4096 slightly exceeds log10(2), so this is floor(log10) or one more.
    const int guess = ((32 - std::countl_zero(value | 1u)) * 1233) >> 12;
    return guess + (value >= kPowersOfTen[guess] ? 1 : 0);
}

inline char* WriteUnsigned(uint32_t value, char* out)
{
    if (value < 10u) {
        *out = static_cast<char>('0' + value);
        return out + 1;
    }
    char* const end = out + DigitCount(value);
    char* p = end;
    // Four digits at a time: the two pairs of a group do not wait for each other.
    while (value >= 10000u) {
        const uint32_t group = value % 10000u;
        value /= 10000u;
        p -= 4;
        WritePair(group / 100u, p);
        WritePair(group % 100u, p + 2);
    }
    if (value >= 100u) {
        p -= 2;
        WritePair(value % 100u, p);
        value /= 100u;
    }
    if (value >= 10u)
        WritePair(value, p - 2);
    else
        p[-1] = static_cast<char>('0' + value);
    return end;
}

// Six digits with leading zeros for value < 10^6. The multiplier is 2^32 / 10^4 rounded
// up: the top word is the first pair, and the excess (below 0.28 * 10^6 / 2^32 of a unit)
// never reaches the next digit, so each multiplication by 100 lifts the next pair out
// exactly, without dividing.
inline void WriteSixDigits(uint32_t value, char* out)
{
    uint64_t t = uint64_t { value } * 429497u;
    WritePair(static_cast<uint32_t>(t >> 32), out);
    t = (t & 0xFFFFFFFFu) * 100u;
    WritePair(static_cast<uint32_t>(t >> 32), out + 2);
    t = (t & 0xFFFFFFFFu) * 100u;
    WritePair(static_cast<uint32_t>(t >> 32), out + 4);
}

// Writes value as integer part, '.', six decimals, where value counts millionths
// (below 2^33 * 10^6 + 1).
inline char* WriteMillionths(uint64_t value, char* out)
{
    const uint64_t whole = value / 1000000u;
    const uint32_t fraction = static_cast<uint32_t>(value - whole * 1000000u);
    if (whole <= 0xFFFFFFFFu) {
        out = WriteUnsigned(static_cast<uint32_t>(whole), out);
    } else {
        // Between 2^32 and 2^33: exactly ten digits.
        const uint32_t high = static_cast<uint32_t>(whole / 100000000u);
        const uint32_t low = static_cast<uint32_t>(whole - uint64_t { high } * 100000000u);
        WritePair(high, out);
        WritePair(low / 1000000u, out + 2);
        WriteSixDigits(low % 1000000u, out + 4);
        out += 10;
    }
    *out = '.';
    WriteSixDigits(fraction, out + 1);
    return out + 7;
}

// Adds one to the decimal digit string [first, last), carrying leftwards; returns true
// when the carry runs out of the string (all nines).
bool IncrementDigits(char* first, char* last)
{
    while (last != first) {
        --last;
        if (*last != '9') {
            ++*last;
            return false;
        }
        *last = '0';
    }
    return true;
}

} // namespace

char* FormatFixed6Exact(float value, char* out)
{
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const uint32_t biased = (bits >> 23) & 0xFFu;
    if (biased == 0xFFu)
        return FormatSpecial(bits, out);
    const uint32_t mantissa = biased == 0 ? (bits & 0x7FFFFFu) : ((bits & 0x7FFFFFu) | 0x800000u);
    const int exponent = biased == 0 ? -149 : static_cast<int>(biased) - 150;
    if (mantissa == 0)
        return PutText("0.000000", out);

    // The exact decimal expansion: value = digits / 10^point, since m * 2^-k = m * 5^k / 10^k.
    BigUnsigned n(mantissa);
    int point = 0;
    if (exponent >= 0) {
        n.MulPow(2, exponent);
    } else {
        n.MulPow(5, -exponent);
        point = -exponent;
    }
    // Leading zeros leave room for a carry out of the top digit and for "0." before a
    // fraction; the zeros after the expansion stand for the decimals beyond it.
    constexpr int kLead = 160;
    char digits[kLead + 8];
    std::memset(digits, '0', sizeof(digits));
    int first = kLead;
    while (!n.IsZero()) {
        uint32_t chunk = n.DivMod<1000000000u>();
        for (int i = 0; i < 9; ++i) {
            digits[--first] = static_cast<char>('0' + chunk % 10u);
            chunk /= 10u;
        }
    }
    while (digits[first] == '0')
        ++first;
    int last = kLead; // one past the last digit of the expansion

    // First rounding: to 17 significant digits, decided by the 18th alone; later digits
    // print as zeros.
    if (last - first > 17) {
        const char decider = digits[first + 17];
        std::memset(digits + first + 17, '0', static_cast<std::size_t>(last - first - 17));
        if (decider >= '5' && IncrementDigits(digits + first, digits + first + 17))
            digits[--first] = '1';
    }

    // Second rounding: cut after the sixth decimal, the seventh decides.
    const int units = kLead - point; // position of the ones digit is units - 1
    const int cut = units + 6;
    if (digits[cut] >= '5')
        IncrementDigits(digits, digits + cut); // the leading zeros absorb any carry

    // Integer part: from the first non-zero digit, or the ones digit alone.
    int begin = 0;
    while (begin < units - 1 && digits[begin] == '0')
        ++begin;
    if ((bits >> 31) != 0)
        *out++ = '-';
    const std::size_t wholeSize = static_cast<std::size_t>(units - begin);
    std::memcpy(out, digits + begin, wholeSize);
    out += wholeSize;
    *out++ = '.';
    std::memcpy(out, digits + units, 6);
    return out + 6;
}

char* FormatFixed6(float value, char* out)
{
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const uint32_t biased = (bits >> 23) & 0xFFu;
    // Fast path below 2^33 (< 10^10). There the 17-digit pre-rounding never changes the
    // six decimals. Let v = m * 2^-k with m < 2^24, k >= 0 (integers are exact anyway),
    // b = (2n+1)/(2*10^6) any rounding boundary of the second step, and g the spacing of
    // the 17-digit grid at v. As v < 10^10, g <= 10^-7 and b lies on that grid; rounding
    // to it is monotone and fixes b, so v >= b keeps R17(v) >= b, and v < b could only
    // give R17(v) = b if b - v <= g/2. But b - v = ((2n+1) 2^k - 2*10^6 m) / (2^(k+1) 10^6)
    // has a positive integer numerator, so b - v >= 2^-k * 5*10^-7, while
    // g/2 <= v * 10^-16 / 2 < 2^23 * 2^-k * 10^-16 < 2^-k * 10^-9. Hence v and R17(v) lie
    // between the same boundaries and print the same; and no digit past the 17th is shown
    // (at most 10 + 6 digits). What remains is v * 10^6 rounded half up, in 64 bits:
    // m * 10^6 < 2^44, and for integers m * 2^e * 10^6 < 2^53.
    if (biased >= 127 + 33)
        return FormatFixed6Exact(value, out);
    const uint64_t mantissa = biased == 0 ? (bits & 0x7FFFFFu) : ((bits & 0x7FFFFFu) | 0x800000u);
    const int exponent = biased == 0 ? -149 : static_cast<int>(biased) - 150;
    if (mantissa == 0) {
        std::memcpy(out, "0.000000", 8);
        return out + 8;
    }
    uint64_t millionths = 0;
    if (exponent >= 0) {
        millionths = (mantissa << exponent) * 1000000u;
    } else if (exponent > -64) {
        const int k = -exponent;
        millionths = (mantissa * 1000000u + (uint64_t { 1 } << (k - 1))) >> k;
    }
    // Negative non-zero values keep their minus even when they print as zero.
    if ((bits >> 31) != 0)
        *out++ = '-';
    return WriteMillionths(millionths, out);
}

char* FormatInt(int32_t value, char* out)
{
    uint32_t magnitude = static_cast<uint32_t>(value);
    if (value < 0) {
        *out++ = '-';
        magnitude = 0u - magnitude;
    }
    return WriteUnsigned(magnitude, out);
}

char* FormatUnsigned(uint32_t value, char* out)
{
    return WriteUnsigned(value, out);
}
