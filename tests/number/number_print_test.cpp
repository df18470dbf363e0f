/*
 * Checks the text written for floats with six decimals and for 32-bit integers. Small wrappers
 * give the formatters a stack buffer and turn the result into a string. Tables pin the text for
 * chosen values, in both float formatters. FormatFixed6Exact then acts as the reference for
 * FormatFixed6 over random values, values near powers of ten and, in an optional build, every bit
 * pattern, and is itself compared with snprintf where the two round alike.
 */
#include "number/number_print.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

std::string Fixed6(float value)
{
    // The string is built from what the formatter returns, so no terminating zero is relied on.
    // The 16 extra characters leave room beyond the declared bound.
    char buffer[kMaxFixed6Chars + 16];
    return std::string(buffer, FormatFixed6(value, buffer));
}

std::string Fixed6Exact(float value)
{
    char buffer[kMaxFixed6Chars + 16];
    return std::string(buffer, FormatFixed6Exact(value, buffer));
}

// Reaches values that have no plain literal, such as a NaN with a chosen sign or payload.
float FromBits(uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

TEST(FormatFixed6Test, LegacyRoundingSignsAndSpecialValues)
{
    struct Case {
        float value;
        const char* text;
    };
    // 1/128 is exactly 0.0078125, so the seventh decimal is a lone 5 and rounds up to 0.007813.
    // Large values keep 17 digits: 123456790519087104 has 18, the last one is 4, so it becomes a
    // zero.
    const Case cases[] = {
        { 0.0f, "0.000000" },
        { -0.0f, "0.000000" },
        { 1.0f, "1.000000" },
        { -2.5f, "-2.500000" },
        { 0.1f, "0.100000" },
        { 0.5f, "0.500000" },
        { -123.456f, "-123.456001" },
        // Exact halves round away from zero.
        { 1.0f / 128, "0.007813" },
        { -1.0f / 128, "-0.007813" },
        { 3.0f / 128, "0.023438" },
        { 1.0f / 64, "0.015625" },
        // Negative non-zero values keep the minus even when they print as zero.
        { -0.0000001f, "-0.000000" },
        { 0.0000001f, "0.000000" },
        { -FLT_TRUE_MIN, "-0.000000" },
        { FLT_TRUE_MIN, "0.000000" },
        { -FLT_MIN, "-0.000000" },
        { 1e-6f, "0.000001" },
        { 4.9999999e-7f, "0.000000" },
        { 5.1e-7f, "0.000001" },
        { 16777216.0f, "16777216.000000" },
        { 4194303.75f, "4194303.750000" },
        // Around the end of the 64-bit path (2^33).
        { 8589933568.0f, "8589933568.000000" },
        { 8589934592.0f, "8589934592.000000" },
        { -8589935616.0f, "-8589935616.000000" },
        { 1e10f, "10000000000.000000" },
        // Seventeen significant digits, then zeros; the 18th digit decides.
        { 123456790519087104.0f, "123456790519087100.000000" },
        { 1e20f, "100000002004087730000.000000" }, // ...7734272
        { 3e38f, "300000000549775580000000000000000000000.000000" }, // ...755757...
        { 1267650600228229401496703205376.0f, "1267650600228229400000000000000.000000" },
        { FLT_MAX, "340282346638528860000000000000000000000.000000" },
        { -FLT_MAX, "-340282346638528860000000000000000000000.000000" },
        { INFINITY, "1.#INF00" },
        { -INFINITY, "-1.#INF00" },
        { FromBits(0x7FC00000u), "1.#QNAN0" },
        { FromBits(0x7FC00001u), "1.#QNAN0" },
        { FromBits(0x7F800001u), "1.#QNAN0" }, // signalling: quiet once widened to double
        { FromBits(0xFFC00000u), "-1.#IND00" },
        { FromBits(0xFFC00001u), "-1.#QNAN0" },
        { FromBits(0xFF800001u), "-1.#QNAN0" },
    };
    for (const Case& c : cases) {
        // Several rows share the same text, so the bits are added to tell which one failed.
        SCOPED_TRACE(
            std::string(c.text) + " bits " + std::to_string(std::bit_cast<uint32_t>(c.value)));
        EXPECT_EQ(Fixed6(c.value), c.text);
        EXPECT_EQ(Fixed6Exact(c.value), c.text);
    }
}

TEST(FormatFixed6Test, LongestTextFitsTheDeclaredBound)
{
    // A minus, 39 integer digits, the point and six decimals make 47 characters. Testing for
    // equality keeps the bound from being too small or needlessly large.
    EXPECT_EQ(Fixed6(-FLT_MAX).size(), static_cast<std::size_t>(kMaxFixed6Chars));
}

TEST(FormatIntTest, SignedDecimal)
{
    struct Case {
        int32_t value;
        const char* text;
    };
    // INT32_MIN has no positive counterpart in 32 bits, so a formatter that simply negated its
    // input would fail on that row.
    const Case cases[] = {
        { 0, "0" },
        { 7, "7" },
        { -7, "-7" },
        { 10, "10" },
        { -100, "-100" },
        { INT32_MAX, "2147483647" },
        { INT32_MIN, "-2147483648" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char buffer[16];
        EXPECT_EQ(std::string(buffer, FormatInt(c.value, buffer)), c.text);
    }
}

// The length comes from the bit length before any digit is known, and the digits come
// in groups; both go wrong, if at all, next to a power of ten.
TEST(FormatIntTest, EveryLengthAroundPowersOfTen)
{
    int32_t power = 1;
    for (int digits = 1; digits <= 10; ++digits) {
        for (const int32_t value : { power - 1, power, power + 1, -power, -(power + 1) }) {
            char buffer[16];
            EXPECT_EQ(std::string(buffer, FormatInt(value, buffer)), std::to_string(value));
        }
        // The last round already uses 10^9; another multiplication would overflow int32_t.
        if (digits < 10)
            power *= 10;
    }
}

// Counts each mismatch in the caller's counter but prints only the first 20. The caller therefore
// has to check the counter at the end.
void ExpectFastEqualsExact(float value, int& failures)
{
    const std::string fast = Fixed6(value);
    const std::string exact = Fixed6Exact(value);
    if (fast != exact && ++failures <= 20) {
        ADD_FAILURE() << "bits 0x" << std::hex << std::bit_cast<uint32_t>(value) << std::dec
                      << ": fast " << fast << ", exact " << exact;
    }
}

TEST(FormatFixed6Test, FastPathEqualsExactOnRandomFloats)
{
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> coordinate(-1000.0f, 1000.0f);
    int failures = 0;
    for (int i = 0; i < 1000000; ++i) {
        // Random bits spread over all exponents and include infinities and NaNs; the second call
        // adds values of ordinary size.
        ExpectFastEqualsExact(FromBits(static_cast<uint32_t>(rng())), failures);
        ExpectFastEqualsExact(coordinate(rng), failures);
    }
    EXPECT_EQ(failures, 0);
}

// The integer part takes a different route at each length and above 2^32.
TEST(FormatFixed6Test, FastPathEqualsExactAroundIntegerLengths)
{
    int failures = 0;
    std::vector<float> anchors = { 4294967296.0f };
    // The powers of ten up to 1e10 are exact as floats, so the repeated product does not drift and
    // the loop includes its upper end.
    for (float power = 1.0f; power <= 1e10f; power *= 10.0f)
        anchors.push_back(power);
    for (const float anchor : anchors) {
        float below = anchor;
        float above = anchor;
        for (int step = 0; step < 64; ++step) {
            ExpectFastEqualsExact(below, failures);
            ExpectFastEqualsExact(-above, failures);
            below = std::nextafter(below, 0.0f);
            above = std::nextafter(above, INFINITY);
        }
    }
    EXPECT_EQ(failures, 0);
}

#if defined(__GLIBC__)
// Below 2^33 the legacy result is the exact value rounded half away from zero, which is
// glibc's "%.6f" except on exact halves (glibc rounds those to even) and for negative zero.
TEST(FormatFixed6Test, ExactAgreesWithGlibcBelow2To33AwayFromHalves)
{
    std::mt19937 rng(777);
    int failures = 0;
    for (int i = 0; i < 300000 && failures < 20; ++i) {
        // The bit pattern 0x50000000 is 2^33, so the remainder keeps the magnitude below it. The
        // other draw supplies the sign bit.
        const uint32_t bits = static_cast<uint32_t>(rng()) % 0x50000000u | (rng() & 0x80000000u);
        const float value = FromBits(bits);
        // A value lies on an exact half of the sixth decimal when twice its millionfold is an odd
        // integer. For 0.0078125 that is 15625, so it is skipped.
        const double scaled = static_cast<double>(value) * 2e6; // exact: < 2^33 * 2^21
        if (value == 0 || (scaled == std::floor(scaled) && std::fmod(scaled, 2.0) != 0))
            continue;
        char expected[64];
        std::snprintf(expected, sizeof(expected), "%.6f", static_cast<double>(value));
        if (Fixed6Exact(value) != expected) {
            ++failures;
            ADD_FAILURE() << "bits " << bits << ": " << Fixed6Exact(value) << " vs " << expected;
        }
    }
}
#endif

#ifdef VELTRANO_EXHAUSTIVE
TEST(FormatFixed6ExhaustiveTest, FastPathEqualsExactOnEveryFloat)
{
    const auto start = std::chrono::steady_clock::now();
    int failures = 0;
    uint32_t bits = 0;
    // A do-while, because bits returns to 0 only after all 2^32 patterns; a condition tested first
    // would end the loop at once.
    do {
        ExpectFastEqualsExact(FromBits(bits), failures);
        // Reports progress once every 2^26 patterns, leaving out the start.
        if ((bits & 0x03FFFFFFu) == 0 && bits != 0) {
            const double seconds
                = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("[ sweep ] 0x%08x after %.0f s, %d mismatches\n", bits, seconds, failures);
            std::fflush(stdout);
        }
    } while (++bits != 0);
    const double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("[ sweep ] all 2^32 floats in %.0f s, %d mismatches\n", seconds, failures);
    EXPECT_EQ(failures, 0);
}
#endif

} // namespace
