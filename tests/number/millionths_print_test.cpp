/*
 * Checks routines that write an integer as decimal text into a caller's buffer and return the end
 * of what they wrote. A table pins the three forms for signed counts of millionths, a sweep over
 * the int32_t range compares the six-place form with snprintf, and FormatUnsigned is tried around
 * each power of ten against std::to_string.
 */
#include "number/millionths_print.h"
#include "number/number_print.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

using Printer = char* (*)(int32_t, char*);

// The string is built from the start of the buffer and the returned end, so the printers need not
// write a terminating null.
std::string Print(Printer print, int32_t micros)
{
    char buffer[32];
    return std::string(buffer, print(micros, buffer));
}

// The generator's files are only as good as this text: every pair the benchmarks and tests
// read is written through it.
TEST(MillionthsPrintTest, EachForm)
{
    struct Row {
        const char* name;
        Printer print;
        int32_t micros;
        const char* text;
    };
    // Four places round on the last two digits: 1234549 drops 49 and gives 1.2345, 1234550 goes up
    // to 1.2346. INT32_MIN is here because its magnitude, 2147483648, does not fit in int32_t.
    const Row rows[] = {
        { "six places, zero", FormatMillionths6, 0, "0.000000" },
        { "six places, below one", FormatMillionths6, 5, "0.000005" },
        { "six places, negative", FormatMillionths6, -1234567, "-1.234567" },
        { "six places, widest", FormatMillionths6, INT32_MIN, "-2147.483648" },
        { "four places, rounds down", FormatMillionths4, 1234549, "1.2345" },
        { "four places, half rounds away", FormatMillionths4, 1234550, "1.2346" },
        { "four places, negative half", FormatMillionths4, -50, "-0.0001" },
        { "four places, negative to zero keeps its sign", FormatMillionths4, -49, "-0.0000" },
        { "four places, carries into the whole", FormatMillionths4, 999950, "1.0000" },
        { "four places, widest", FormatMillionths4, INT32_MIN, "-2147.4836" },
        { "short, zero", FormatMillionthsShort, 0, "0" },
        { "short, whole", FormatMillionthsShort, -2000000, "-2" },
        { "short, trailing zeros dropped", FormatMillionthsShort, 500000, "0.5" },
        { "short, at 0.01 still plain", FormatMillionthsShort, 10000, "0.01" },
        { "short, below 0.01 in exponent form", FormatMillionthsShort, 9999, "9.999e-03" },
        { "short, one millionth", FormatMillionthsShort, -1, "-1e-06" },
        { "short, exponent without fraction", FormatMillionthsShort, 100, "1e-04" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Print(row.print, row.micros), row.text);
    }
}

// Six places say every millionth exactly, so the C library's "%.6f" of the nearest double
// must agree everywhere.
TEST(MillionthsPrintTest, SixPlacesAgreeWithPrintf)
{
    // The counter is 64-bit because the step past INT32_MAX would overflow int32_t. A step of
    // 999983 is 17 short of a whole unit, so the six decimals change from one sample to the next.
    for (int64_t micros = INT32_MIN; micros <= INT32_MAX; micros += 999983) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "%.6f", static_cast<double>(micros) / 1e6);
        ASSERT_EQ(Print(FormatMillionths6, static_cast<int32_t>(micros)), expected) << micros;
    }
}

TEST(FormatUnsignedTest, EveryLengthAndTheTop)
{
    uint32_t power = 1;
    for (int digits = 1; digits <= 10; ++digits) {
        for (const uint32_t value : { power - 1, power, power + 1 }) {
            char buffer[16];
            EXPECT_EQ(std::string(buffer, FormatUnsigned(value, buffer)), std::to_string(value));
        }
        // The tenth pass tests around 1000000000; another factor of ten would wrap uint32_t.
        if (digits < 10)
            power *= 10;
    }
    char buffer[16];
    EXPECT_EQ(std::string(buffer, FormatUnsigned(UINT32_MAX, buffer)), "4294967295");
}

} // namespace
