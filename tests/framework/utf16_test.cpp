// The one conversion between UTF-8 and UTF-16: every well-formed text goes both ways
// unchanged, and nothing malformed is ever turned into some other text.
#include "framework/utf16.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf16Test, WellFormedTextGoesBothWays)
{
    // The row with a NUL gives its lengths because a plain literal would end at the NUL. The emoji
    // is one code point but two UTF-16 units: 0x1F600 less 0x10000 is 0xF600, which splits into
    // D83D and DE00. The row of ends has the first and last code points around each change of
    // UTF-8 length, such as U+07FF in two bytes and U+0800 in three.
    const struct {
        const char* name;
        std::string text;
        std::u16string wide;
    } cases[] = {
        { "empty", "", u"" },
        { "ASCII with a NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3) },
        { "accented Latin", "\xC3\xA4\xC3\x84", u"\u00E4\u00C4" },
        { "Cyrillic", "\xD0\x9C\xD0\xBE\xD0\xB4\xD0\xB5\xD0\xBB\xD0\xB8",
            u"\u041C\u043E\u0434\u0435\u043B\u0438" },
        { "CJK", "\xE6\xA8\xA1\xE5\x9E\x8B", u"\u6A21\u578B" },
        { "emoji (a surrogate pair)", "\xF0\x9F\x98\x80", u"\U0001F600" },
        { "the last code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF" },
        { "the ends of each length", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80",
            u"\u007F\u0080\u07FF\u0800\uFFFF\U00010000" },
        { "just below and above the surrogates", "\xED\x9F\xBF\xEE\x80\x80", u"\uD7FF\uE000" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled beforehand to prove that the conversion replaces the output and does not append,
        // which the empty row would otherwise leave unseen.
        std::u16string wide = u"left over";
        ASSERT_TRUE(AfxUtf8ToUtf16(c.text, wide));
        EXPECT_EQ(wide, c.wide);
        std::string text = "left over";
        ASSERT_TRUE(AfxUtf16ToUtf8(c.wide, text));
        EXPECT_EQ(text, c.text);
        // For well-formed text the lenient conversion must agree with the strict one.
        EXPECT_EQ(AfxUtf16ToUtf8Kept(c.wide), c.text);
    }
}

TEST(Utf16Test, MalformedUtf8IsRefused)
{
    // Several rows would yield a plausible character if only the payload bits were joined: C0 AF
    // gives 0x2F, a slash, and ED A0 80 gives the surrogate D800. F4 90 80 80 gives 0x110000, one
    // past the last code point.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        { "a stray continuation byte", "a\x80z" },
        { "a lead byte at the end", "a\xC3" },
        { "a three-byte form cut short", "\xE6\xA8" },
        { "a lead byte followed by ASCII", "\xC3z" },
        { "overlong slash", "\xC0\xAF" },
        { "overlong NUL", "\xC0\x80" },
        { "overlong three-byte", "\xE0\x9F\xBF" },
        { "overlong four-byte", "\xF0\x8F\xBF\xBF" },
        { "an encoded high surrogate", "\xED\xA0\x80" },
        { "an encoded low surrogate", "\xED\xBF\xBF" },
        { "past U+10FFFF", "\xF4\x90\x80\x80" },
        { "a five-byte lead", "\xF8\x88\x80\x80\x80" },
        { "bytes no UTF-8 has", "\xFE\xFF" },
        { "a code-page name (Latin-1 a-umlaut)", "\xE4.obj" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string wide;
        EXPECT_FALSE(AfxUtf8ToUtf16(c.text, wide));
    }
}

TEST(Utf16Test, UnpairedSurrogatesHaveNoUtf8)
{
    // The kept form writes a lone surrogate as if it were an ordinary three-byte character, so
    // D800 becomes ED A0 80. In the third row only the trailing DBFF is unpaired; the emoji before
    // it still takes its normal four bytes.
    const struct {
        const char* name;
        std::u16string wide;
        std::string kept;
    } cases[] = {
        { "a high surrogate alone", u"a\xD800z", "a\xED\xA0\x80z" },
        { "a low surrogate alone", u"\xDC00", "\xED\xB0\x80" },
        { "a high surrogate at the end", u"\U0001F600\xDBFF", "\xF0\x9F\x98\x80\xED\xAF\xBF" },
        { "a pair the wrong way round", u"\xDC00\xD800", "\xED\xB0\x80\xED\xA0\x80" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        EXPECT_FALSE(AfxUtf16ToUtf8(c.wide, text));
        // The kept form holds the surrogate and is no UTF-8, so it names no file.
        EXPECT_EQ(AfxUtf16ToUtf8Kept(c.wide), c.kept);
        std::u16string back;
        EXPECT_FALSE(AfxUtf8ToUtf16(AfxUtf16ToUtf8Kept(c.wide), back));
        // A window shown it holds the surrogate again.
        EXPECT_EQ(AfxUtf8ToUtf16Shown(c.kept), c.wide);
    }
}

// Each byte that cannot be decoded becomes one U+FFFD, so a character cut short after two bytes
// shows two marks, not one. Decoding picks up again at the next good byte: after C0 AF, the bytes
// E6 A8 A1 still give U+6A21.
TEST(Utf16Test, ShownTextMarksStrayBytes)
{
    EXPECT_EQ(AfxUtf8ToUtf16Shown("a\x80z"), u"a\uFFFDz");
    EXPECT_EQ(AfxUtf8ToUtf16Shown("\xC0\xAF\xE6\xA8\xA1"), u"\uFFFD\uFFFD\u6A21");
    EXPECT_EQ(AfxUtf8ToUtf16Shown("\xE6\xA8"), u"\uFFFD\uFFFD");
}

} // namespace
