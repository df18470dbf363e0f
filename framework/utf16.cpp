/*
 * Converts between UTF-8 and UTF-16 one code point at a time. Towards UTF-16, DecodeOne reads and
 * checks a code point and PutUtf16 writes it; towards UTF-8, ForEachUnit joins surrogate pairs and
 * PutUtf8 writes the result. The strict and the lenient functions share these steps and differ in
 * how they treat malformed input: the strict ones return false, the lenient ones keep or replace
 * it.
 */
#include "framework/utf16.h"

#include <cstdint>

namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;
constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

void PutUtf8(char32_t c, std::string& text)
{
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Walks `wide`, handing each code point (or unpaired surrogate, flagged) to `put`.
template <typename Put> void ForEachUnit(std::u16string_view wide, Put put)
{
    const char16_t* p = wide.data();
    const char16_t* const end = p + wide.size();
    while (p != end) {
        const char32_t c = *p++;
        if (c >= 0xD800 && c <= 0xDBFF && p != end && *p >= 0xDC00 && *p <= 0xDFFF) {
            const char32_t low = *p++;
            // For example, 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            put(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00), false);
        } else {
            put(c, IsSurrogate(c));
        }
    }
}

} // namespace

namespace {

// The code point that starts at `p`, and its length in bytes; 0 when no well-formed one
// starts there.
int DecodeOne(const unsigned char* p, const unsigned char* end, char32_t& c)
{
    const unsigned char lead = *p;
    int more = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        c = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        c = lead & 0x1F;
        more = 1;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        c = lead & 0x0F;
        more = 2;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        c = lead & 0x07;
        more = 3;
        least = 0x10000;
    } else {
        return 0;
    }
    // Checked before the continuation bytes are read, so that a sequence cut off by the end of the
    // text is refused without reading past it.
    if (end - p - 1 < more)
        return 0;
    for (int i = 1; i <= more; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    // `least` catches overlong forms: C0 80 decodes to 0, below the 0x80 a two-byte form must
    // reach.
    if (c < least || c > kMaxCodePoint || IsSurrogate(c))
        return 0;
    return more + 1;
}

void PutUtf16(char32_t c, std::u16string& wide)
{
    if (c < 0x10000) {
        wide += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        wide += static_cast<char16_t>(0xD800 + (c >> 10));
        wide += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

} // namespace

bool AfxUtf8ToUtf16(std::string_view text, std::u16string& wide)
{
    wide.clear();
    // Enough for the whole result, since no code point takes more UTF-16 units than UTF-8 bytes.
    wide.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p != end) {
        char32_t c = 0;
        const int length = DecodeOne(p, end, c);
        if (length == 0)
            return false;
        PutUtf16(c, wide);
        p += length;
    }
    return true;
}

std::u16string AfxUtf8ToUtf16Shown(std::string_view text)
{
    std::u16string wide;
    wide.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p != end) {
        char32_t c = 0;
        int length = DecodeOne(p, end, c);
        if (length == 0 && end - p >= 3 && p[0] == 0xED && (p[1] & 0xE0) == 0xA0
            && (p[2] & 0xC0) == 0x80) {
            // AfxUtf16ToUtf8Kept's form of an unpaired surrogate: the unit it was.
            c = 0xD000u | (static_cast<char32_t>(p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
            length = 3;
        } else if (length == 0) {
            // Only one byte is skipped, so that a good character right after a bad sequence is not
            // lost: E2 82 41 shows as two U+FFFD and then "A".
            c = kReplacement;
            length = 1;
        }
        PutUtf16(c, wide);
        p += length;
    }
    return wide;
}

bool AfxUtf16ToUtf8(std::u16string_view wide, std::string& text)
{
    text.clear();
    text.reserve(wide.size());
    bool whole = true;
    ForEachUnit(wide, [&](char32_t c, bool unpaired) {
        // The walk goes on after an unpaired surrogate, but `whole` stays false once one is seen.
        whole = whole && !unpaired;
        PutUtf8(c, text);
    });
    return whole;
}

std::string AfxUtf16ToUtf8Kept(std::u16string_view wide)
{
    std::string text;
    text.reserve(wide.size());
    // The flag is ignored, so an unpaired 0xD800 takes PutUtf8's three-byte branch and becomes ED
    // A0 80, which AfxUtf8ToUtf16Shown turns back into 0xD800.
    ForEachUnit(wide, [&](char32_t c, bool) { PutUtf8(c, text); });
    return text;
}
