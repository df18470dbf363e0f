#include "number/millionths_print.h"

#include "number/number_print.h"
#include "number/put_text.h"

namespace {

// Writes the sign of a negative value and returns its magnitude; zero is unsigned.
uint32_t PutSign(int32_t micros, char*& out)
{
    if (micros < 0) {
        *out++ = '-';
        return 0u - static_cast<uint32_t>(micros);
    }
    return static_cast<uint32_t>(micros);
}

// ".dddddd" of a fraction in millionths, without trailing zeros; nothing for zero.
char* PutFraction(uint32_t micros, char* out)
{
    if (micros == 0)
        return out;
    int digits = 6;
    while (micros % 10 == 0) {
        micros /= 10;
        --digits;
    }
    *out = '.';
    for (int d = digits; d >= 1; --d) {
        out[d] = static_cast<char>('0' + micros % 10);
        micros /= 10;
    }
    return out + digits + 1;
}

// `value / unit`, a point and `digits` digits of `value % unit` (unit is 10^digits).
char* PutFixed(uint32_t value, uint32_t unit, int digits, char* out)
{
    out = FormatUnsigned(value / unit, out);
    *out = '.';
    uint32_t frac = value % unit;
    for (int d = digits; d >= 1; --d) {
        out[d] = static_cast<char>('0' + frac % 10);
        frac /= 10;
    }
    return out + digits + 1;
}

} // namespace

char* FormatMillionths6(int32_t micros, char* out)
{
    const uint32_t mag = PutSign(micros, out);
    return PutFixed(mag, 1000000, 6, out);
}

char* FormatMillionths4(int32_t micros, char* out)
{
    const uint32_t mag = PutSign(micros, out);
    return PutFixed((mag + 50) / 100, 10000, 4, out);
}

char* FormatMillionthsShort(int32_t micros, char* out)
{
    const uint32_t mag = PutSign(micros, out);
    if (mag != 0 && mag < 10000) {
        // mag = lead.rest x 10^-exponent, lead a single digit.
        uint32_t lead = mag;
        uint32_t scale = 1;
        uint32_t exponent = 6;
        while (lead >= 10) {
            lead /= 10;
            scale *= 10;
            --exponent;
        }
        *out++ = static_cast<char>('0' + lead);
        out = PutFraction(mag % scale * (1000000 / scale), out);
        out = PutText("e-0", out);
        *out++ = static_cast<char>('0' + exponent);
        return out;
    }
    out = FormatUnsigned(mag / 1000000, out);
    return PutFraction(mag % 1000000, out);
}
