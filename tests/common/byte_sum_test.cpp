// The sum of a file's bytes must not depend on how the file was cut into pieces (the reader
// and the writer read it in different ones), and must change with any one byte.
#include "common/byte_sum.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ByteSumTest, AnyCutSumsAsTheWhole)
{
    std::string text;
    for (int i = 0; i < 61; ++i)
        text += static_cast<char>('a' + (i * 7) % 26);
    const uint64_t start = 5;
    const uint64_t whole = ByteSum(start, text.data(), text.size());
    for (std::size_t a = 0; a <= text.size(); ++a) {
        for (std::size_t b = a; b <= text.size(); ++b) {
            const uint64_t pieces = ByteSum(start, text.data(), a)
                + ByteSum(start + a, text.data() + a, b - a)
                + ByteSum(start + b, text.data() + b, text.size() - b);
            ASSERT_EQ(pieces, whole) << "cut at " << a << " and " << b;
        }
    }
}

TEST(ByteSumTest, AnyOneByteChangedChangesIt)
{
    const std::string text = "v 0.125 1 2\nvt 0.5 0.25\n";
    for (uint64_t start : { 0u, 3u }) {
        const uint64_t sum = ByteSum(start, text.data(), text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            for (int delta : { 1, 0x80, 0xFF }) {
                std::string edited = text;
                edited[i] = static_cast<char>(static_cast<unsigned char>(edited[i]) ^ delta);
                EXPECT_NE(ByteSum(start, edited.data(), edited.size()), sum)
                    << "byte " << i << " from " << start;
            }
        }
    }
}

} // namespace
