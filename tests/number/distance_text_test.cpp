/*
 * Checks the conversion between text and distances in both directions. Two tests run tables
 * through ParseDistance and ParseLocalDistance, comparing the DistanceParse outcome and, for
 * accepted text, the exact double. Each parse starts with its output at -1.0, a value no accepted
 * row expects, so a refusal that writes to it shows up. The local test also sends values out
 * through DistanceText and WithDecimalSeparator and back in, and the last test pins the printed
 * spellings.
 */
#include "number/distance_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// What every front end takes as a tolerance, and why it refuses the rest.
TEST(DistanceText, ParsesDistancesOfZeroOrMoreAndSaysWhyNot)
{
    struct Row {
        const char* text;
        DistanceParse parse;
        // Compared only when parse is kDistance; the 0.0 in refused rows is filler.
        double value;
    };
    constexpr double kMax = std::numeric_limits<double>::max();
    // The sign is judged before the size, so "-1e400" is negative rather than too large. Underflow
    // is no error: "1e-400" is accepted as 0. At the top, "1.7976931348623157e308" rounds to kMax,
    // while the same text ending in 9 lies more than half a step above it and overflows.
    const Row rows[] = {
        { "0.0001", DistanceParse::kDistance, 1e-4 },
        { " 0.5\t", DistanceParse::kDistance, 0.5 },
        { "0", DistanceParse::kDistance, 0.0 },
        { "-0", DistanceParse::kDistance, 0.0 },
        { "+.25", DistanceParse::kDistance, 0.25 },
        { "1e-3", DistanceParse::kDistance, 1e-3 },
        { "1e-400", DistanceParse::kDistance, 0.0 },
        { "4.9e-324", DistanceParse::kDistance, std::numeric_limits<double>::denorm_min() },
        { "1.7976931348623157e308", DistanceParse::kDistance, kMax },
        { "1.7976931348623159e308", DistanceParse::kTooLarge, 0.0 },
        { "1e400", DistanceParse::kTooLarge, 0.0 },
        { "inf", DistanceParse::kTooLarge, 0.0 },
        { "-0.1", DistanceParse::kNegative, 0.0 },
        { "-1e400", DistanceParse::kNegative, 0.0 },
        { "nan", DistanceParse::kNotANumber, 0.0 },
        { "abc", DistanceParse::kNotANumber, 0.0 },
        { "", DistanceParse::kNotANumber, 0.0 },
        { "   ", DistanceParse::kNotANumber, 0.0 },
        { "+", DistanceParse::kNotANumber, 0.0 },
        { "+-1", DistanceParse::kNotANumber, 0.0 },
        { "0.1 0.2", DistanceParse::kNotANumber, 0.0 },
        { "1e", DistanceParse::kNotANumber, 0.0 },
        { "0x10", DistanceParse::kNotANumber, 0.0 },
        { "0,5", DistanceParse::kNotANumber, 0.0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        double value = -1.0;
        EXPECT_EQ(ParseDistance(row.text, value), row.parse);
        if (row.parse == DistanceParse::kDistance) {
            EXPECT_EQ(value, row.value);
            // -0.0 == 0.0 holds, so the comparison above would let a negative zero through; this
            // is what makes "-0" come out as plain zero.
            EXPECT_FALSE(std::signbit(value));
        } else {
            EXPECT_EQ(value, -1.0) << "left as it was";
        }
    }
}

// The window's form: the locale's decimal separator taken in place of the point, the
// point still taken, and anything with two separators refused.
TEST(DistanceText, TakesTheLocalesDecimalSeparator)
{
    struct Row {
        const char* text;
        const char* separator;
        DistanceParse parse;
        double value;
    };
    // The separator is a string because it may take several bytes, as U+066B does in UTF-8. A
    // comma counts only when it is the separator given: "1,5" is 1.5 with "," but refused with
    // ".".
    const Row rows[] = {
        { "1,5", ",", DistanceParse::kDistance, 1.5 },
        { " 0,0001 ", ",", DistanceParse::kDistance, 1e-4 },
        { ",25", ",", DistanceParse::kDistance, 0.25 },
        { "1,5e-3", ",", DistanceParse::kDistance, 1.5e-3 },
        { "1.5", ",", DistanceParse::kDistance, 1.5 },
        { "-0,5", ",", DistanceParse::kNegative, 0.0 },
        { "1,5,0", ",", DistanceParse::kNotANumber, 0.0 },
        { "1.5,0", ",", DistanceParse::kNotANumber, 0.0 },
        { "1,", ",", DistanceParse::kDistance, 1.0 },
        { "1,5", ".", DistanceParse::kNotANumber, 0.0 },
        { "1,5", "", DistanceParse::kNotANumber, 0.0 },
        { "1\u066b5", "\u066b", DistanceParse::kDistance, 1.5 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.text) + " with " + row.separator);
        double value = -1.0;
        EXPECT_EQ(ParseLocalDistance(row.text, row.separator, value), row.parse);
        EXPECT_EQ(value, row.parse == DistanceParse::kDistance ? row.value : -1.0);
    }
    // Written back in the locale's form, what is written reads back as the same value.
    for (const double value : { 1e-4, 0.5, 1.5e-7, 3.0, 1e22 }) {
        for (const char* separator : { ",", ".", "\u066b", "" }) {
            SCOPED_TRACE(separator);
            const std::string text = WithDecimalSeparator(DistanceText(value), separator);
            double back = -1.0;
            EXPECT_EQ(ParseLocalDistance(text, separator, back), DistanceParse::kDistance) << text;
            // Exact equality, since DistanceText without a digit count must keep enough digits to
            // identify the double.
            EXPECT_EQ(back, value);
        }
    }
    EXPECT_EQ(WithDecimalSeparator("0.0001", ","), "0,0001");
}

TEST(DistanceText, PrintsShortestOrToSignificantDigits)
{
    EXPECT_EQ(DistanceText(1e-4), "0.0001");
    EXPECT_EQ(DistanceText(0.1), "0.1");
    EXPECT_EQ(DistanceText(std::numeric_limits<double>::max()), "1.7976931348623157e+308");
    // The second argument caps the significant digits without padding: 0.0036421094 to three gives
    // 0.00364, but 0.25 stays 0.25. Dropping digits before the point brings in an exponent, so
    // 36421 to two is 3.6e+04.
    EXPECT_EQ(DistanceText(0.0036421094, 3), "0.00364");
    EXPECT_EQ(DistanceText(0.25, 3), "0.25");
    EXPECT_EQ(DistanceText(36421.0, 2), "3.6e+04");
}

} // namespace
