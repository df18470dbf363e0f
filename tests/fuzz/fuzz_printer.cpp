// "%6.6f" and "%d" printing: the fast path against the exact big-integer reference on
// fuzzed bit patterns.
#include "fuzz_input.h"

#include "number/number_print.h"

#include <bit>
#include <charconv>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    do {
        const uint32_t bits = in.Word();
        // Guard bytes after the longest text catch a write past it.
        char fast[kMaxFixed6Chars + 8];
        // Both buffers start with the same filler, so the whole-buffer comparison below also shows
        // a stray byte written behind the returned end.
        char exact[kMaxFixed6Chars + 8];
        std::memset(fast, '#', sizeof fast);
        std::memset(exact, '#', sizeof exact);
        const char* fastEnd = FormatFixed6(std::bit_cast<float>(bits), fast);
        const char* exactEnd = FormatFixed6Exact(std::bit_cast<float>(bits), exact);
        if (fastEnd - fast != exactEnd - exact || std::memcmp(fast, exact, sizeof fast) != 0)
            FuzzFail("FormatFixed6 differs from FormatFixed6Exact");
        // Checked apart from the comparison, since two printers that agree could still both be too
        // long.
        if (fastEnd - fast > kMaxFixed6Chars)
            FuzzFail("FormatFixed6 wrote more than kMaxFixed6Chars");

        // The same 32 bits now serve as a signed integer. The longest text, -2147483648, takes 11
        // characters.
        char text[16];
        char reference[16];
        const char* textEnd = FormatInt(static_cast<int32_t>(bits), text);
        const auto converted
            = std::to_chars(reference, reference + sizeof reference, static_cast<int32_t>(bits));
        // These buffers have no filler, so only the written characters are compared, and only once
        // the lengths are known to match.
        if (textEnd - text != converted.ptr - reference
            || std::memcmp(text, reference, static_cast<std::size_t>(textEnd - text)) != 0)
            FuzzFail("FormatInt differs from decimal conversion");
    } while (!in.Empty());
    return 0;
}
