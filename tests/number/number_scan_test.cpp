/*
 * Checks the scanners that read a float, an integer or the numbers of a keyword line from a
 * character range. The number scanners return the position after what they took, or null if no
 * number is there. Tables fix the syntax, the rounding and the limits; then ScanFloat and ScanInt
 * are compared with ScanFloatExact and ScanIntExact in both position and value. Input mostly sits
 * in an ExactBuffer, so that reading too far shows up. TextGenerator aims at the hardest input,
 * decimals at or next to the midpoint of two floats, which MidpointAbove computes with big
 * integers.
 */
#include "number/number_scan.h"

#include "number/big_unsigned.h"

#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

namespace {

// The text in a heap block of exactly its size, so that AddressSanitizer reports any read
// at or past the end.
class ExactBuffer {
public:
    // Copies the characters without a terminating zero. Empty text still gets a block of one byte,
    // while m_size stays 0, so Begin() and End() are equal.
    explicit ExactBuffer(const std::string& text)
        : m_size(text.size())
        , m_data(new char[text.size() == 0 ? 1 : text.size()])
    {
        std::memcpy(m_data.get(), text.data(), text.size());
    }
    const char* Begin() const { return m_data.get(); }
    const char* End() const { return m_data.get() + m_size; }

private:
    std::size_t m_size;
    // Owns the characters that Begin(), End() and the scanners' results point into, so the buffer
    // must outlive those pointers.
    std::unique_ptr<char[]> m_data;
};

// Comparing bits tells -0 from +0 and makes a difference of one unit in the last place visible.
uint32_t Bits(float f)
{
    return std::bit_cast<uint32_t>(f);
}

constexpr uint32_t kPlusInf = 0x7F800000u;
constexpr uint32_t kMinusInf = 0xFF800000u;
constexpr uint32_t kMinusZero = 0x80000000u;
// Written into the output before a scan. If it is still there after a failure, the scanner left
// the caller's value alone.
constexpr uint32_t kUntouched = 0x12345678u;
// Real counts start at 0, so a negative number can stand for a null result.
constexpr int kFails = -1;

struct FloatCase {
    std::string text;
    uint32_t bits; // expected float bits; kUntouched when the scan fails
    int consumed; // characters taken, or kFails
};

// Exact decimal text of odd * 2^exponent.
std::string ExactDecimal(uint64_t odd, int exponent)
{
    // Uses odd * 2^-k = odd * 5^k / 10^k: a negative power of two becomes a multiplication by 5^k
    // and a decimal point k digits from the right. For 3 * 2^-2 that is 3 * 25 = 75 with two
    // decimals, so 0.75.
    BigUnsigned n(odd);
    int point = 0;
    if (exponent >= 0) {
        n.MulPow(2, exponent);
    } else {
        n.MulPow(5, -exponent);
        point = -exponent;
    }
    // Each DivMod takes off the lowest digit, so the digits arrive in reverse order.
    std::string reversed;
    while (!n.IsZero())
        reversed += static_cast<char>('0' + n.DivMod<10u>());
    if (point == 0)
        return std::string(reversed.rbegin(), reversed.rend());
    // Pads until there is one digit more than there are decimals, so that a digit stands before
    // the point. In the example "57" becomes "570", which reads 0.75 once reversed and split.
    while (static_cast<int>(reversed.size()) <= point)
        reversed += '0';
    const std::string digits(reversed.rbegin(), reversed.rend());
    const std::size_t whole = digits.size() - static_cast<std::size_t>(point);
    return digits.substr(0, whole) + "." + digits.substr(whole);
}

// Exact text of the point halfway between the finite positive float with these bits and
// the next one up.
std::string MidpointAbove(uint32_t bits)
{
    // Works only with the sign bit clear, since the shift would otherwise mix the sign into the
    // exponent.
    const uint32_t biased = bits >> 23;
    // Normal floats have a leading one bit that is not stored and is added here; subnormals have
    // none and share the fixed exponent -149.
    const uint64_t m = biased == 0 ? (bits & 0x7FFFFFu) : ((bits & 0x7FFFFFu) | 0x800000u);
    const int e = biased == 0 ? -149 : static_cast<int>(biased) - 150;
    // The float is m * 2^e and the next one (m + 1) * 2^e, so the midpoint is (2m + 1) * 2^(e-1).
    // For 1.0, m is 2^23 and e is -23, which gives 1 + 2^-24.
    return ExactDecimal(2 * m + 1, e - 1);
}

// Runs a row through both scanners, so the tables hold for the reference as well as for the fast
// path.
void ExpectScan(const FloatCase& c)
{
    const ExactBuffer buffer(c.text);
    for (int exact = 0; exact < 2; ++exact) {
        SCOPED_TRACE(exact != 0 ? "ScanFloatExact" : "ScanFloat");
        float value = std::bit_cast<float>(kUntouched);
        const char* p = exact != 0 ? ScanFloatExact(buffer.Begin(), buffer.End(), value)
                                   : ScanFloat(buffer.Begin(), buffer.End(), value);
        if (c.consumed == kFails) {
            EXPECT_EQ(p, nullptr);
        } else {
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p - buffer.Begin(), c.consumed);
        }
        // Checked after failures too: there the expected bits are kUntouched.
        EXPECT_EQ(Bits(value), c.bits) << "got " << value;
    }
}

TEST(ScanFloatTest, SyntaxOfTheFormattedInputNumber)
{
    // The number needs a digit on at least one side of the point: "5." and ".5" pass, "." and
    // ".e5" fail. Blanks before the sign are skipped and counted, so the second row takes six
    // blanks and four characters, but a blank after the sign is a failure. Words such as "inf" and
    // "nan" are not numbers. In "0x10" only the 0 is taken.
    const FloatCase cases[] = {
        { "1", Bits(1.0f), 1 },
        { "\t\n\v\f\r -0.5 ", Bits(-0.5f), 10 },
        { "+2.25", Bits(2.25f), 5 },
        { ".5", Bits(0.5f), 2 },
        { "5.", Bits(5.0f), 2 },
        { "007.50", Bits(7.5f), 6 },
        { "2.5E-3", Bits(2.5e-3f), 6 },
        { "1e5", Bits(1e5f), 3 },
        { "1.e2", Bits(100.0f), 4 },
        { ".5e1", Bits(5.0f), 4 },
        // The exponent letter (and a sign right after it) is taken even without digits.
        { "1e", Bits(1.0f), 2 },
        { "1e+", Bits(1.0f), 3 },
        { "3E-x", Bits(3.0f), 3 },
        { "2.e", Bits(2.0f), 3 },
        { "1ee", Bits(1.0f), 2 },
        { "1e 5", Bits(1.0f), 2 },
        { "0x10", Bits(0.0f), 1 },
        { "1,5", Bits(1.0f), 1 },
        { "-0", kMinusZero, 2 },
        { "-0.000e7", kMinusZero, 8 },
        { "0e999999", Bits(0.0f), 8 },
        { "-", kUntouched, kFails },
        { "+", kUntouched, kFails },
        { ".", kUntouched, kFails },
        { "-.e5", kUntouched, kFails },
        { ".e5", kUntouched, kFails },
        { "e5", kUntouched, kFails },
        { "inf", kUntouched, kFails },
        { "-infinity", kUntouched, kFails },
        { "nan", kUntouched, kFails },
        { "x10", kUntouched, kFails },
        { "", kUntouched, kFails },
        { " \t ", kUntouched, kFails },
        { "\x80"
          "1",
            kUntouched, kFails },
        { "- 1", kUntouched, kFails },
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        ExpectScan(c);
    }
}

TEST(ScanFloatTest, RoundsToNearestWithExactHalvesTowardZero)
{
    const std::string belowZeroTie = "7.00649232162408535461864791644958065640130970938257885878"
                                     "534141944895541342930300743319094181060791015625e-46";
    // Halfway between the floats with bits 1 and 2. Rounding halves to even would give 2, so this
    // row shows that they go toward zero.
    const std::string threeHalvesOfSmallest
        = "2.10194769648722560638559437493487419692039291281477"
          "3657635602425834686624028790902229957282543182373046875e-45";
    // Takes off the four characters "e-46" and puts two more digits before the exponent, which
    // lifts the value slightly above the tie.
    const std::string aboveZeroTie = belowZeroTie.substr(0, belowZeroTie.size() - 4) + "26e-46";
    // The rows with long tails show that no digit may be ignored. 16777219 alone is a tie and goes
    // down to 16777218, but a single 1 in the 30th decimal makes it round up to 16777220.
    const FloatCase cases[] = {
        { "0.1", Bits(0.1f), 3 },
        { "-123.456", Bits(-123.456f), 8 },
        { "16777216", Bits(16777216.0f), 8 },
        { "16777217", Bits(16777216.0f), 8 }, // halfway: toward zero (also even)
        { "16777219", Bits(16777218.0f), 8 }, // halfway: toward zero, not to even 16777220
        { "-16777219", Bits(-16777218.0f), 9 },
        { "16777219.000000000000000000000000000001", Bits(16777220.0f), 39 },
        { "16777218.999999999999999999999999999999", Bits(16777218.0f), 39 },
        { "1.00000005960464477539062500", Bits(1.0f), 28 }, // 1 + 2^-24, halfway
        { "1.00000005960464477539062501", Bits(std::nextafter(1.0f, 2.0f)), 28 },
        // Range ends: 2^128 counts as the float above the largest, so the overflow point
        // is the midpoint 2^128 - 2^103, itself still rounding (toward zero) to FLT_MAX.
        { "3.4028235e38", Bits(FLT_MAX), 12 },
        { "340282356779733661637539395458142568447", Bits(FLT_MAX), 39 },
        { "340282356779733661637539395458142568448", Bits(FLT_MAX), 39 },
        { "-340282356779733661637539395458142568448", Bits(-FLT_MAX), 40 },
        { "340282356779733661637539395458142568448.000000000000001", kPlusInf, 55 },
        { "340282356779733661637539395458142568449", kPlusInf, 39 },
        { "1e39", kPlusInf, 4 },
        { "-1e39", kMinusInf, 5 },
        { "1e99999999999999999999", kPlusInf, 22 },
        { "-1e-99999999999999999999", kMinusZero, 24 },
        { "1.17549435e-38", Bits(FLT_MIN), 14 },
        { "1.4e-45", 1u, 7 },
        { "-1.4e-45", 0x80000001u, 8 },
        { threeHalvesOfSmallest, 1u, static_cast<int>(threeHalvesOfSmallest.size()) },
        { "2.1019476964872257e-45", 2u, 22 },
        // Below the smallest float: the same rule on the subnormal grid, so exactly half of
        // it gives zero and anything above gives the smallest float.
        { belowZeroTie, 0u, static_cast<int>(belowZeroTie.size()) },
        { "-" + belowZeroTie, kMinusZero, static_cast<int>(belowZeroTie.size()) + 1 },
        { aboveZeroTie, 1u, static_cast<int>(aboveZeroTie.size()) },
        { "7.0064923216240853e-46", 0u, 22 },
        { "7.0064923216240854e-46", 1u, 22 },
        { "1e-46", 0u, 5 },
        { "1e-60", 0u, 5 },
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        ExpectScan(c);
    }
}

TEST(ScanFloatTest, TakesAtMost349CharactersAfterTheSign)
{
    // The limit can split one number into two fields, so each row also says what the next scan
    // finds in the rest.
    struct Case {
        std::string text;
        float first;
        int consumed;
        float second; // what the next field reads from the rest
    };
    // The sign is not part of the 349. In the row starting with "-0.", the zero, the point, 346
    // zeros and the 1 fill the limit, so 350 characters are consumed and the 2 is left for the
    // next field. When the cut falls after "e" or "e-", the exponent counts as absent and its
    // digit is read as a separate number.
    const Case cases[] = {
        // 349 digits: all taken.
        { std::string("1") + std::string(348, '0') + " 7", INFINITY, 349, 7.0f },
        // The 350th digit starts the next number.
        { std::string(349, '0') + "5", 0.0f, 349, 5.0f },
        { std::string("-0.") + std::string(346, '0') + "12", -0.0f, 350, 2.0f },
        // The limit cuts between the exponent letter and its digits.
        { std::string("1.") + std::string(346, '0') + "e5", 1.0f, 349, 5.0f },
        { std::string("1.") + std::string(345, '0') + "e5 6", 1e5f, 349, 6.0f },
        { std::string("1.") + std::string(345, '0') + "e-5", 1.0f, 349, 5.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 8) + "... (" + std::to_string(c.text.size()) + ")");
        const ExactBuffer buffer(c.text);
        for (int exact = 0; exact < 2; ++exact) {
            float first = 0;
            float second = 0;
            const char* p = exact != 0 ? ScanFloatExact(buffer.Begin(), buffer.End(), first)
                                       : ScanFloat(buffer.Begin(), buffer.End(), first);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p - buffer.Begin(), c.consumed);
            EXPECT_EQ(Bits(first), Bits(c.first));
            // Goes on from the returned position, as a caller reading several fields would.
            ASSERT_NE(ScanFloat(p, buffer.End(), second), nullptr);
            EXPECT_EQ(second, c.second);
        }
    }
}

TEST(ScanFloatTest, NeverReadsAtOrPastTheEnd)
{
    const std::string text = "-12.5e+3";
    // Tries every prefix, including the empty one and those that end in a sign, a point or an
    // exponent letter.
    for (std::size_t size = 0; size <= text.size(); ++size) {
        SCOPED_TRACE(size);
        const ExactBuffer buffer(text.substr(0, size));
        float fast = 0;
        float exact = 0;
        const char* p = ScanFloat(buffer.Begin(), buffer.End(), fast);
        const char* q = ScanFloatExact(buffer.Begin(), buffer.End(), exact);
        EXPECT_EQ(p, q);
        EXPECT_EQ(Bits(fast), Bits(exact));
        // Every prefix of this text that holds a number is taken to its last character; only ""
        // and "-" fail.
        if (p != nullptr) {
            EXPECT_EQ(p, buffer.End());
        }
    }
}

TEST(ScanFloatTest, DigitRunsEndAtEveryOtherByte)
{
    // Every byte that is not a digit ends a run of digits wherever it stands, in the
    // integer part and in the fraction, in the fast path as in the exact one.
    const std::string digits = "9876543210123456789";
    // The counter is an int, so it can reach 256 and end the loop, and the bytes above 127 are
    // tried as well.
    for (int byte = 0; byte < 256; ++byte) {
        if (byte >= '0' && byte <= '9')
            continue;
        // Seventeen digits are two groups of eight and one more, so the run can end at any place
        // within a group.
        for (std::size_t run = 0; run <= 17; ++run) {
            for (const std::string& prefix : { std::string(), std::string("0.") }) {
                // Digits after the byte, or none for a while (the run then ends within the
                // eight bytes the fast path reads at once).
                for (const char* rest : { "57", " -0.5 1" }) {
                    const std::string text
                        = prefix + digits.substr(0, run) + static_cast<char>(byte) + rest;
                    SCOPED_TRACE(testing::Message()
                        << "byte " << byte << ", " << run << " digits after \"" << prefix
                        << "\", then " << rest);
                    const ExactBuffer buffer(text);
                    // Both outputs start with the same pattern, so the comparison also holds where
                    // neither scanner finds a number. Bytes such as '.', 'e' or a blank change the
                    // meaning of the text, which is why the exact scanner supplies the expected
                    // result.
                    float fast = std::bit_cast<float>(kUntouched);
                    float exact = std::bit_cast<float>(kUntouched);
                    const char* p = ScanFloat(buffer.Begin(), buffer.End(), fast);
                    const char* q = ScanFloatExact(buffer.Begin(), buffer.End(), exact);
                    ASSERT_EQ(p, q);
                    ASSERT_EQ(Bits(fast), Bits(exact));
                }
            }
        }
    }
}

TEST(ScanIntTest, AccumulatesModulo2To32)
{
    struct Case {
        std::string text;
        int32_t value;
        int consumed;
    };
    // Overflow wraps instead of failing: 4294967297 is 2^32 + 1 and gives 1, and 99999999999 minus
    // 23 * 2^32 gives 1215752191. The wrapped result is read as signed, so 2147483648 becomes
    // INT32_MIN and -2147483649 becomes INT32_MAX. Leading zeros do not matter, and the 30 digits
    // of one row are all taken.
    const Case cases[] = {
        { "0", 0, 1 },
        { " \t42", 42, 4 },
        { "+7", 7, 2 },
        { "-5", -5, 2 },
        { "-0", 0, 2 },
        { "12/3", 12, 2 },
        { "2147483647", INT32_MAX, 10 },
        { "2147483648", INT32_MIN, 10 },
        { "-2147483648", INT32_MIN, 11 },
        { "-2147483649", INT32_MAX, 11 },
        { "4294967296", 0, 10 },
        { "4294967297", 1, 10 },
        { "99999999999", 1215752191, 11 },
        { "000000000000000000000000000009", 9, 30 },
        { "-", 99, kFails },
        { "+", 99, kFails },
        { "x", 99, kFails },
        { "- 1", 99, kFails },
        { "/1", 99, kFails },
        { "", 99, kFails },
        { "1.5", 1, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        const ExactBuffer buffer(c.text);
        // The preset 99 is also the expected value of the failing rows, which shows that a failed
        // scan does not write.
        int32_t value = 99;
        const char* p = ScanInt(buffer.Begin(), buffer.End(), value);
        if (c.consumed == kFails) {
            EXPECT_EQ(p, nullptr);
        } else {
            EXPECT_EQ(p - buffer.Begin(), c.consumed);
        }
        EXPECT_EQ(value, c.value);
    }
}

TEST(ScanIntTest, ShortcutEqualsExactWhereverTheRunEnds)
{
    // Runs of every length up to past the eight bytes read at once, ended by every byte
    // that is not a digit or by the end of the range, with and without a sign.
    const std::string digits = "98765432101234";
    // The value -1 stands for no byte at all: the range then ends right after the digits.
    for (int byte = -1; byte < 256; ++byte) {
        if (byte >= '0' && byte <= '9')
            continue;
        // From ten digits on the runs exceed 2^32, so the two scanners must also agree on how they
        // wrap.
        for (std::size_t run = 0; run <= digits.size(); ++run) {
            for (const char* sign : { "", "-", " +" }) {
                // The first tail puts digits right behind the ending byte, where a scanner that
                // reads eight bytes at once might count them; the second looks like the rest of a
                // face line.
                for (const char* rest : { "1234567", "/12 34/56" }) {
                    std::string text = sign + digits.substr(0, run);
                    if (byte >= 0)
                        text += static_cast<char>(byte) + std::string(rest);
                    SCOPED_TRACE(testing::Message()
                        << "byte " << byte << ", " << run << " digits, then " << rest);
                    const ExactBuffer buffer(text);
                    int32_t fast = 99;
                    int32_t exact = 99;
                    const char* p = ScanInt(buffer.Begin(), buffer.End(), fast);
                    const char* q = ScanIntExact(buffer.Begin(), buffer.End(), exact);
                    ASSERT_EQ(p, q);
                    ASSERT_EQ(fast, exact);
                }
            }
        }
    }
}

// The first word is skipped whatever it says: in "v1 2 3" the word is "v1", so the values are 2
// and 3. Leading blanks and tabs are allowed here. Reading ends at the first field that is not a
// number, so "v 1,5 2 3" stores only the 1.
TEST(ScanKeywordTest, FloatLinesStoreWhatTheyRead)
{
    struct Case {
        std::string line;
        // The number of fields written, which is also the return value; it tells a stored value
        // from an untouched one.
        int stored;
        float values[3];
    };
    // Untouched fields keep the caller's -9.
    const Case cases[] = {
        { "v 1 2 3", 3, { 1, 2, 3 } },
        { "v 1 2", 2, { 1, 2, -9 } },
        { "v 1 2 3 0.5 0.5 0.5", 3, { 1, 2, 3 } },
        { "vt 0.5 0.25", 2, { 0.5f, 0.25f, -9 } },
        { "v x y z", 0, { -9, -9, -9 } },
        { "v 1,5 2 3", 1, { 1, -9, -9 } },
        { "v 1e 2 3", 3, { 1, 2, 3 } },
        { "v inf 2 3", 0, { -9, -9, -9 } },
        { "v 0x10 2 3", 1, { 0, -9, -9 } },
        { "v 16777219 0 0", 3, { 16777218.0f, 0, 0 } },
        { "v 1e39 0 0", 3, { INFINITY, 0, 0 } },
        { "v1 2 3", 2, { 2, 3, -9 } },
        { "\tv\t1\t2\t3\t", 3, { 1, 2, 3 } },
        { "v", 0, { -9, -9, -9 } },
        { " \t ", 0, { -9, -9, -9 } },
        { "", 0, { -9, -9, -9 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.line + "\"");
        const ExactBuffer buffer(c.line);
        float values[3] = { -9, -9, -9 };
        EXPECT_EQ(ScanKeywordFloats(buffer.Begin(), buffer.End(), values), c.stored);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(values[i], c.values[i]) << "field " << i;
    }
}

// The slash has to follow the first number of a pair directly: "f 1 /2 3/4" ends after the 1.
// Blanks after the slash are accepted, since the scan of the second number skips them, so "f 1/ 2
// 3/\t4" gives four values. In "f 1/1/1 ..." the next pair would start with a slash, which is no
// number, so two values remain.
TEST(ScanKeywordTest, FaceLinesMatchSlashesInPlace)
{
    struct Case {
        std::string line;
        int stored;
        int32_t values[8];
    };
    const Case cases[] = {
        { "f 1/1 2/2 3/3 4/4", 8, { 1, 1, 2, 2, 3, 3, 4, 4 } },
        { "f 1/1 2/2 3/3 4/4 5/5", 8, { 1, 1, 2, 2, 3, 3, 4, 4 } },
        { "f 1/5 2/6 3/7", 6, { 1, 5, 2, 6, 3, 7, 0, 0 } },
        { "f 1/1/1 2/2/2 3/3/3 4/4/4", 2, { 1, 1, 0, 0, 0, 0, 0, 0 } },
        { "f 1//1 2//2 3//3 4//4", 1, { 1, 0, 0, 0, 0, 0, 0, 0 } },
        { "f 1 2 3 4", 1, { 1, 0, 0, 0, 0, 0, 0, 0 } },
        { "f -1/-1 -2/-2 -3/-3 -4/-4", 8, { -1, -1, -2, -2, -3, -3, -4, -4 } },
        { "f 1 /2 3/4", 1, { 1, 0, 0, 0, 0, 0, 0, 0 } },
        { "f 1/ 2 3/\t4", 4, { 1, 2, 3, 4, 0, 0, 0, 0 } },
        { "f 4294967297/2", 2, { 1, 2, 0, 0, 0, 0, 0, 0 } },
        { "f  ", 0, { 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "f", 0, { 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "f 1/", 1, { 1, 0, 0, 0, 0, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.line + "\"");
        const ExactBuffer buffer(c.line);
        // Starts at zero, and fields that are not reached keep that value. The numbers are stored
        // as written, without subtracting one.
        int32_t values[8] = {};
        EXPECT_EQ(ScanKeywordFacePairs(buffer.Begin(), buffer.End(), values), c.stored);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(values[i], c.values[i]) << "field " << i;
    }
}

// ---- The fast scanner against the exact one ----------------------------------------

class TextGenerator {
public:
    // A fixed seed makes a failure repeatable with the same standard library; the distributions
    // may give other values with another one.
    explicit TextGenerator(uint64_t seed)
        : m_rng(seed)
    {
    }

    // Half of the texts lie at or near a midpoint, where a rounding error would show. A quarter
    // look like ordinary coordinates, and the rest are long digit strings and short numbers with
    // an exponent.
    std::string Next()
    {
        switch (Uniform(0, 7)) {
        case 0:
        case 1:
            return Coordinate();
        case 2:
            return LongDigits();
        case 3:
        case 4:
            return NearMidpoint(RandomFiniteBits());
        case 5:
            // These bits start at 2^127 and stop one below FLT_MAX, so the next float up is still
            // finite.
            return NearMidpoint(Uniform(0x7F000000u, 0x7F7FFFFEu)); // near overflow
        case 6:
            return NearMidpoint(Uniform(0u, 0x01000000u)); // subnormal and near underflow
        default:
            return Exponential();
        }
    }

private:
    // Both ends are included.
    uint32_t Uniform(uint32_t lo, uint32_t hi)
    {
        return std::uniform_int_distribution<uint32_t>(lo, hi)(m_rng);
    }
    uint32_t RandomFiniteBits()
    {
        for (;;) {
            const uint32_t bits = static_cast<uint32_t>(m_rng()) & 0x7FFFFFFFu;
            // Rejects infinities, NaNs and FLT_MAX itself, so that the float and its upper
            // neighbour are both finite.
            if (bits < 0x7F7FFFFFu)
                return bits;
        }
    }
    std::string Digits(uint32_t count)
    {
        std::string s;
        for (uint32_t i = 0; i < count; ++i)
            s += static_cast<char>('0' + Uniform(0, 9));
        return s;
    }
    std::string Sign()
    {
        // One text in four gets a minus; of the others, one in ten gets a plus.
        return std::string(Uniform(0, 3) == 0 ? "-" : Uniform(0, 9) == 0 ? "+" : "");
    }

    // What exporters write: "-0.123456", "12.5", "1e-3", "0.5000000000000001".
    std::string Coordinate()
    {
        std::string s = Sign() + Digits(Uniform(0, 4));
        const uint32_t form = Uniform(0, 9);
        // Eight forms in ten have a point, mostly with 1 to 8 decimals and otherwise with 10 to
        // 19. The remaining two are whole numbers, which get a digit if none was drawn so far.
        if (form < 8) {
            s += '.';
            s += Digits(Uniform(form < 6 ? 1 : 10, form < 6 ? 8 : 19));
        } else if (s.empty() || s == "-" || s == "+")
            s += Digits(1);
        if (Uniform(0, 7) == 0) {
            s += Uniform(0, 1) != 0 ? 'e' : 'E';
            s += Sign();
            // May add no digit at all, so that a bare "e" or "e-" at the end is tried too.
            s += Digits(Uniform(0, 2));
        }
        if (s.find_first_of("0123456789") == std::string::npos)
            s += "0";
        return s;
    }
    std::string LongDigits()
    {
        const std::string digits = Digits(Uniform(20, 120));
        // The point may also fall before the first digit or after the last.
        const std::size_t point = Uniform(0, static_cast<uint32_t>(digits.size()));
        // Uniform returns an unsigned value, so it is cast before the subtraction; the range is
        // -60 to 40.
        const int exponent = static_cast<int>(Uniform(0, 100)) - 60;
        return Sign() + digits.substr(0, point) + "." + digits.substr(point) + "e"
            + std::to_string(exponent);
    }
    std::string Exponential()
    {
        const int exponent = static_cast<int>(Uniform(0, 100)) - 60;
        return Sign() + Digits(1) + "." + Digits(Uniform(0, 12)) + "e" + std::to_string(exponent);
    }
    // Subtracts one unit in the last place and keeps the length. A 0 becomes 9 and the borrow
    // moves left past the point: "1.50" turns into "1.49". At least one digit must be non-zero, or
    // the borrow would run off the front.
    static void DecrementLastDigit(std::string& s)
    {
        for (std::size_t i = s.size(); i-- > 0;) {
            if (s[i] == '.')
                continue;
            if (s[i] != '0') {
                --s[i];
                return;
            }
            s[i] = '9';
        }
    }
    // The exact midpoint above a float, or a text one digit away from it.
    std::string NearMidpoint(uint32_t bits)
    {
        std::string s = MidpointAbove(bits);
        switch (Uniform(0, 5)) {
        case 0:
            break;
        case 1: // just above
            // One more digit lifts the value by less than one unit of the last place; a whole
            // number needs a point first.
            s += s.find('.') == std::string::npos ? ".1" : "1";
            break;
        case 2: // just below
            // Together with the added 9 this lands just under the midpoint: 0.75 becomes 0.749,
            // and 16777217 becomes 16777216.9.
            DecrementLastDigit(s);
            s += s.find('.') == std::string::npos ? ".9" : "9";
            break;
        case 3: { // the last digit changed by one
            char& last = s.back();
            // A 9 only goes down and a 0 only up, so the change never needs a carry.
            last = static_cast<char>(last == '9' ? '8'
                    : last == '0'                ? '1'
                                                 : last + (Uniform(0, 1) != 0 ? 1 : -1));
            break;
        }
        case 4: { // truncated to a plausible printed length
            const std::size_t firstDigit = s.find_first_of("123456789");
            const std::size_t keep = firstDigit + Uniform(6, 30);
            // Cuts only behind the point. Dropping digits of the whole part would change the size
            // of the number instead of its precision.
            if (keep < s.size() && s.find('.') < keep)
                s.resize(keep);
            break;
        }
        default: // scientific form of the same digits
        {
            const std::size_t dot = s.find('.');
            std::string digits = s;
            int exponent = 0;
            if (dot != std::string::npos) {
                digits.erase(dot, 1);
                // The digits now form a whole number, so the exponent makes up for the decimals.
                // For "0.75" it is -2; removing the leading zero leaves "75", and moving the point
                // behind the 7 adds 1, which gives "7.5E-1".
                exponent = -static_cast<int>(s.size() - dot - 1);
            }
            const std::size_t lead = digits.find_first_not_of('0');
            digits.erase(0, lead);
            exponent += static_cast<int>(digits.size()) - 1;
            s = digits.substr(0, 1) + "." + digits.substr(1) + "E" + std::to_string(exponent);
            break;
        }
        }
        return Sign() + s;
    }

    // Each draw advances this state, so adding or reordering draws changes all later texts for the
    // same seed.
    std::mt19937_64 m_rng;
};

void ExpectFastEqualsExact(uint64_t seed, int count)
{
    TextGenerator generator(seed);
    int failures = 0;
    // Stops after 20 mismatches, so that a broken scanner does not flood the log.
    for (int i = 0; i < count && failures < 20; ++i) {
        const std::string text = generator.Next();
        const ExactBuffer buffer(text);
        float fast = std::bit_cast<float>(kUntouched);
        float exact = std::bit_cast<float>(kUntouched);
        const char* p = ScanFloat(buffer.Begin(), buffer.End(), fast);
        const char* q = ScanFloatExact(buffer.Begin(), buffer.End(), exact);
        if (p != q || Bits(fast) != Bits(exact)) {
            ++failures;
            ADD_FAILURE() << "\"" << text << "\": fast " << fast << " (" << Bits(fast)
                          << "), exact " << exact << " (" << Bits(exact) << ")";
        }
    }
}

TEST(ScanFloatTest, FastPathEqualsExactOnGeneratedText)
{
    ExpectFastEqualsExact(20240611, 400000);
}

#ifdef VELTRANO_EXHAUSTIVE
TEST(ScanFloatExhaustiveTest, FastPathEqualsExactOnManyMoreTexts)
{
    // A different seed and a hundred times as many texts as the normal run.
    ExpectFastEqualsExact(7, 40000000);
}
#endif

#if defined(__GLIBC__)
// glibc's strtof is correctly rounded with ties to even: the exact scanner must agree with
// it everywhere except on exact midpoints, where it must take the float nearer zero.
TEST(ScanFloatTest, ExactAgreesWithStrtofAwayFromTies)
{
    TextGenerator generator(99);
    int failures = 0;
    for (int i = 0; i < 200000 && failures < 20; ++i) {
        const std::string text = generator.Next();
        // Passes over texts such as "1e" or "1e+", where the grammars differ: strtof takes an
        // exponent only with digits, while the scanner takes the letter anyway.
        if (text.find_first_of("eE") != std::string::npos
            && !std::isdigit(static_cast<unsigned char>(text.back())))
            continue;
        const ExactBuffer buffer(text);
        float mine = 0;
        ASSERT_NE(ScanFloatExact(buffer.Begin(), buffer.End(), mine), nullptr) << text;
        const float theirs = std::strtof(text.c_str(), nullptr);
        if (Bits(mine) == Bits(theirs))
            continue;
        // A midpoint of two neighbouring floats needs one bit more than a float has, so a double
        // holds it exactly and can be compared with their mean.
        const double wide = std::strtod(text.c_str(), nullptr);
        // A difference is accepted only if the text lies on the mean of the two results and the
        // scanner chose the one nearer zero.
        const bool tie = std::isfinite(theirs) && std::isfinite(mine)
            && wide == (static_cast<double>(mine) + static_cast<double>(theirs)) / 2
            && std::fabs(mine) < std::fabs(theirs);
        // Above FLT_MAX the mean cannot be used because strtof returns infinity, so the midpoint
        // 2^128 - 2^103 is written out.
        const bool tieAtTop = std::fabs(mine) == FLT_MAX && std::isinf(theirs)
            && std::fabs(wide) == 340282356779733661637539395458142568448.0;
        if (!tie && !tieAtTop) {
            ++failures;
            ADD_FAILURE() << "\"" << text << "\": mine " << mine << ", strtof " << theirs;
        }
    }
}
#endif

} // namespace
