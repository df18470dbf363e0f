/*
 * Checks FindLineStop and CountLineKinds against simple loops on 3000 pseudo-random buffers. The
 * generator starts from a fixed value, so a failing round comes back on the next run. Each buffer
 * is first scanned from every offset, then counted as a whole.
 */
#include "mesh/line_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// A few kinds of bytes that matter, at every offset of buffers longer than the 16-byte
// blocks, against the obvious byte-by-byte answer.
TEST(LineScanTest, AgreesWithAPlainLoop)
{
    const char alphabet[] = { 'v', 't', 'f', ' ', '1', '\n', '\r', '\0', '\t', '\x0b' };
    uint32_t state = 12345;
    for (int round = 0; round < 3000; ++round) {
        state = state * 1103515245u + 12345u;
        const size_t size = (state >> 16) % 70;
        std::string bytes;
        for (size_t i = 0; i < size; ++i) {
            state = state * 1103515245u + 12345u;
            const uint32_t pick = (state >> 16) % 40;
            // Ten of the 40 picks take a listed byte and the other 30 take one of "vf 1", which
            // makes line starts that count frequent.
            bytes += pick < sizeof alphabet ? alphabet[pick] : "vf 1"[pick % 4];
        }
        SCOPED_TRACE(round);
        const char* begin = bytes.data();
        const char* end = begin + bytes.size();
        // The end itself is included, so an empty range is tried too and must give back end.
        for (const char* from = begin; from <= end; ++from) {
            const char* expected = from;
            while (expected < end && *expected != '\n' && *expected != '\r' && *expected != '\0')
                ++expected;
            ASSERT_EQ(FindLineStop(from, end), expected) << "from " << (from - begin);
        }
        LineKindCounts expected;
        for (size_t start = 0; start <= bytes.size();) {
            // Without a further line feed, npos - start is still at least the bytes left, so
            // substr takes the rest. Only a line feed ends a line here; a carriage return or a
            // zero byte stays inside it.
            const std::string line = bytes.substr(start, bytes.find('\n', start) - start);
            if (line.size() >= 3 && line[0] == 'v' && line[1] == ' ')
                ++expected.vertices;
            if (line.size() >= 3 && line.compare(0, 3, "vt ") == 0)
                ++expected.texCoords;
            if (line.size() >= 3 && line[0] == 'f' && line[1] == ' ')
                ++expected.faces;
            const size_t lf = bytes.find('\n', start);
            if (lf == std::string::npos)
                break;
            start = lf + 1;
        }
        const LineKindCounts counts = CountLineKinds(begin, end);
        EXPECT_EQ(counts.vertices, expected.vertices);
        EXPECT_EQ(counts.texCoords, expected.texCoords);
        EXPECT_EQ(counts.faces, expected.faces);
    }
}

} // namespace
