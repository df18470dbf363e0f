#include "preserve/statement.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>
#include <string>

namespace {

// Fewer than `limit` pieces drawn at random and joined: the inputs on which the fast
// readings are held equal to the exact ones.
template <std::size_t N>
void JoinRandomPieces(
    std::mt19937& random, const std::string (&pieces)[N], uint32_t limit, std::string& text)
{
    text.clear();
    const auto count = random() % limit;
    for (uint32_t i = 0; i < count; ++i)
        text += pieces[random() % N];
}

// The inline keyword test decides the common spellings itself: on every short line over
// the bytes that matter, it must say what the full one says.
TEST(ObjStatementTest, FastKeywordTestAgreesWithTheFullOne)
{
    const std::string alphabet = "vtnflx \t\r";
    std::string line;
    for (int length = 0; length <= 4; ++length) {
        std::size_t combinations = 1;
        for (int i = 0; i < length; ++i)
            combinations *= alphabet.size();
        for (std::size_t code = 0; code < combinations; ++code) {
            line.clear();
            for (std::size_t c = code, i = 0; i < static_cast<std::size_t>(length); ++i) {
                line += alphabet[c % alphabet.size()];
                c /= alphabet.size();
            }
            SCOPED_TRACE("'" + line + "'");
            const char* p = line.data();
            const char* end = p + line.size();
            const char* fastRest = nullptr;
            const char* slowRest = nullptr;
            const ObjKeyword fast = ClassifyObjStatement(p, end, &fastRest);
            const ObjKeyword slow = ClassifyObjStatementSlow(p, end, &slowRest);
            ASSERT_EQ(fast, slow);
            if (fast != ObjKeyword::kOther) {
                ASSERT_EQ(fastRest, slowRest);
            }
        }
    }
}

// Corners are read eight bytes at a time where that many can be read: on tokens of every
// shape (digit runs around the eight-byte and the clamping lengths, signs, slashes, bytes
// beside '0' and '9', and ends that cut them short) both readings must agree.
TEST(ObjStatementTest, FastCornerReadingAgreesWithTheExactOne)
{
    const std::string pieces[]
        = { "0", "1", "7", "9", "/", "//", "-", " ", "\t", ":", ".", "\xFA", "\xFF", "1234567",
              "12345678", "99999999", "1099511627776", "1099511627777", "12345678901234567890" };
    std::mt19937 random(14);
    std::string text;
    for (int round = 0; round < 200000; ++round) {
        JoinRandomPieces(random, pieces, 8, text);
        SCOPED_TRACE("'" + text + "'");
        // Bytes after the end are there to be misread.
        const std::size_t length = text.size();
        text += "12345678/9";
        const char* p = text.data();
        const char* end = p + length;
        ObjCornerRef fast {};
        ObjCornerRef exact {};
        bool fastZero = false;
        bool exactZero = false;
        const char* fastNext = ScanObjCorner(p, end, fast, fastZero);
        const char* exactNext = ScanObjCornerExact(p, end, exact, exactZero);
        ASSERT_EQ(fastNext, exactNext);
        if (exactNext == nullptr)
            continue;
        ASSERT_EQ(fast.vertex, exact.vertex);
        ASSERT_EQ(fast.tex, exact.tex);
        ASSERT_EQ(fast.normal, exact.normal);
        ASSERT_EQ(fastZero, exactZero);
    }
}

// Plain decimals are read inline, their decimals eight bytes at a time where eight are
// left: on numbers of every shape near those limits (runs of 7 to 9 decimals, 15 and 16
// digits, bytes beside '0' and '9', points first and last, signs, exponents, ends that cut
// them short) both readings must give the same bits and stop at the same byte.
TEST(ObjStatementTest, FastRealReadingAgreesWithTheExactOne)
{
    const std::string pieces[]
        = { "0", "1", "5", "9", "-", "+", ".", "e", "E", "e-3", " ", "\t", "/", ":", "x", "1234567",
              "123456789", "999999999999999", "9007199254740993", "0000000", "inf", "nan" };
    std::mt19937 random(15);
    std::string text;
    for (int round = 0; round < 300000; ++round) {
        JoinRandomPieces(random, pieces, 7, text);
        SCOPED_TRACE("'" + text + "'");
        const std::size_t length = text.size();
        text += "12345";
        const char* p = text.data();
        const char* end = p + length;
        double fast = 0.0;
        double exact = 0.0;
        const char* fastNext = ScanObjReal(p, end, fast);
        const char* exactNext = ScanObjRealExact(p, end, exact);
        ASSERT_EQ(fastNext, exactNext);
        if (exactNext != nullptr) {
            ASSERT_EQ(std::bit_cast<uint64_t>(fast), std::bit_cast<uint64_t>(exact));
        }
    }
    // Digits whose quotient lies next to a halfway point between two doubles.
    for (const char* number : { "0.1", "-0.3", "0.617661", "8.000000000000001", "0.000000000000001",
             "123456789012345", "-0", "-0.0", "4503599627370497.", "0.0000000000000000001" }) {
        SCOPED_TRACE(number);
        const char* end = number + std::strlen(number);
        double fast = 0.0;
        double exact = 0.0;
        ASSERT_EQ(ScanObjReal(number, end, fast), ScanObjRealExact(number, end, exact));
        ASSERT_EQ(std::bit_cast<uint64_t>(fast), std::bit_cast<uint64_t>(exact));
    }
}

// Face corners are counted eight bytes at a time: on lines of every blank, near-blank and
// high byte, with runs around the eight-byte steps, both counts must agree.
TEST(ObjStatementTest, FastTokenCountAgreesWithTheExactOne)
{
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
        ASSERT_EQ(IsObjBlank(c), blank) << byte;
    }
    const std::string pieces[] = { " ", "\t", "\r", "\v", "\f", "\n", "\b", "\x0E", "\x1F", "!",
        "\xA0", "\x89", "\x8D", "1", "12/34", "1234567", "         " };
    std::mt19937 random(16);
    std::string text;
    for (int round = 0; round < 200000; ++round) {
        JoinRandomPieces(random, pieces, 12, text);
        SCOPED_TRACE(::testing::PrintToString(text));
        const char* p = text.data();
        const char* end = p + text.size();
        ASSERT_EQ(CountObjTokens(p, end), CountObjTokensExact(p, end));
    }
}

} // namespace
