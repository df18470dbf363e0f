// "%f" scanning: the fast path against the exact big-integer reference on fuzzed text,
// number after number through the buffer; "%d" scanning against its digit-by-digit
// reference; the keyword scanners run over the same bytes for out-of-bounds reads.
#include "fuzz_input.h"

#include "number/number_scan.h"

#include <bit>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    ExactCopy text(data, size);
    const char* const end = text.End();
    const char* p = text.Begin();
    // A number that ends where the next begins is scanned from there; a failure steps one
    // byte on, so every suffix boundary the scans reach is tried.
    for (int steps = 0; p < end && steps < 64; ++steps) {
        constexpr uint32_t kUntouched = 0x7FC0DEADu;
        float fast = std::bit_cast<float>(kUntouched);
        float exact = std::bit_cast<float>(kUntouched);
        const char* fastNext = ScanFloat(p, end, fast);
        const char* exactNext = ScanFloatExact(p, end, exact);
        if (fastNext != exactNext)
            FuzzFail("ScanFloat and ScanFloatExact stop at different places");
        if (std::bit_cast<uint32_t>(fast) != std::bit_cast<uint32_t>(exact))
            FuzzFail("ScanFloat and ScanFloatExact store different bits");
        if (fastNext == nullptr && std::bit_cast<uint32_t>(fast) != kUntouched)
            FuzzFail("a failed scan stored a value");
        if (fastNext != nullptr && (fastNext <= p || fastNext > end))
            FuzzFail("a scan consumed nothing or went past the end");
        p = fastNext != nullptr ? fastNext : p + 1;
    }

    for (const char* q = text.Begin(); q < end && q < text.Begin() + 64; ++q) {
        int32_t fast = 99;
        int32_t exact = 99;
        if (ScanInt(q, end, fast) != ScanIntExact(q, end, exact) || fast != exact)
            FuzzFail("ScanInt and ScanIntExact differ");
    }
    float floats[3] = {};
    int32_t ints[8] = {};
    (void)ScanKeywordFloats(text.Begin(), end, floats);
    (void)ScanKeywordFacePairs(text.Begin(), end, ints);
    return 0;
}
