#include "preserve/line_source.h"

#include "support/lehmer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A logical line as the source hands it over: its statement and its physical span in
// bytes from the stream's start.
struct SeenLine {
    std::string text;
    uint64_t begin;
    uint64_t contentEnd;
    uint64_t next;
    uint32_t physicalLines;

    bool operator==(const SeenLine&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SeenLine& line)
{
    return out << '"' << line.text << "\" [" << line.begin << ", " << line.contentEnd << ", "
               << line.next << ") x" << line.physicalLines;
}

struct Walked {
    std::vector<SeenLine> lines;
    // The runs' raw bytes, one after another.
    std::string bytes;
    std::string firstLineEnd;
    bool whole = false;
};

Walked Walk(const std::string& text, uint64_t offset, uint32_t blockSize)
{
    CObjLineSource source(blockSize);
    Walked walked;
    walked.whole = source.Walk(
        offset, static_cast<uint32_t>(text.size() - offset),
        [&](uint64_t at, char* to, uint32_t count) {
            const auto from = static_cast<std::size_t>(at);
            const std::size_t n = std::min<std::size_t>(count, text.size() - from);
            std::memcpy(to, text.data() + from, n);
            return static_cast<uint32_t>(n);
        },
        [&](const CObjRun& run) {
            EXPECT_EQ(run.Offset(), offset + walked.bytes.size());
            walked.bytes.append(run.Begin(), run.End());
            EXPECT_EQ(run.EndOffset(), offset + walked.bytes.size());
            run.ForEachLine([&](const ObjSourceLine& line) {
                const ObjLine& physical = line.physical;
                EXPECT_EQ(line.text == physical.begin, !physical.continued);
                const auto at = [&](const char* p) {
                    return line.offset + static_cast<uint64_t>(p - physical.begin);
                };
                walked.lines.push_back({ std::string(line.text, line.textEnd), line.offset,
                    at(physical.contentEnd), at(physical.next), physical.physicalLines });
            });
        });
    walked.firstLineEnd = source.FirstLineEnd();
    return walked;
}

// Every stream is walked through buffers of every size from one byte up: a line, a
// continuation or a CR LF pair cut between blocks must come out as whole.
TEST(ObjLineSourceTest, HandsOverLogicalLinesWithTheirSpans)
{
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        const char* name;
        std::string text;
        uint64_t offset;
        std::vector<SeenLine> lines;
        std::string firstLineEnd;
    };
    const Case cases[] = {
        { "line feeds", "v 1\nf 2\n", 0, { { "v 1", 0, 3, 4, 1 }, { "f 2", 4, 7, 8, 1 } }, "\n" },
        { "mark passed over, CR LF, last line without a line end", bom + "v 1\r\nf 2", 0,
            { { "v 1", 3, 6, 8, 1 }, { "f 2", 8, 11, 11, 1 } }, "\r\n" },
        { "lone CR", "v 1\rv 2\r", 0, { { "v 1", 0, 3, 4, 1 }, { "v 2", 4, 7, 8, 1 } }, "\r" },
        { "continued over LF, CR LF and lone CR", "f 1\\\n2\\\r\n3\\\r4\nv\n", 0,
            { { "f 1 2 3 4", 0, 13, 14, 4 }, { "v", 14, 15, 16, 1 } }, "\n" },
        { "continued into an empty part", "f 1\\\n\nv\n", 0,
            { { "f 1 ", 0, 5, 6, 2 }, { "v", 6, 7, 8, 1 } }, "\n" },
        { "a lone CR continuing, then a lone CR ending", "a\\\r\r", 0, { { "a ", 0, 3, 4, 2 } },
            "\r" },
        { "a backslash at the end continues nothing", "v 1\\\n", 0, { { "v 1\\", 0, 4, 5, 1 } },
            "\n" },
        { "nor without a line end", "v 1\\", 0, { { "v 1\\", 0, 4, 4, 1 } }, "\n" },
        { "backslashes elsewhere are text, the last before a line end continues", "a\\\\b\\\\\nc\n",
            0, { { "a\\\\b\\ c", 0, 8, 9, 2 } }, "\n" },
        { "the mark alone", bom, 0, {}, "\n" },
        { "the mark's first byte alone is text", "\xEF\n", 0, { { "\xEF", 0, 1, 2, 1 } }, "\n" },
        { "past the start the mark's bytes are text", "v 1\n" + bom + "v 2\n", 4,
            { { bom + "v 2", 4, 10, 11, 1 } }, "\n" },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const auto length = static_cast<uint32_t>(row.text.size() - row.offset);
        for (uint32_t blockSize = 1; blockSize <= length + 1; ++blockSize) {
            SCOPED_TRACE("block size " + std::to_string(blockSize));
            const Walked walked = Walk(row.text, row.offset, blockSize);
            EXPECT_TRUE(walked.whole);
            EXPECT_EQ(walked.lines, row.lines);
            // What a writer copies as it stands: every byte, the mark among them.
            EXPECT_EQ(walked.bytes, row.text.substr(static_cast<std::size_t>(row.offset)));
            if (row.offset == 0) {
                EXPECT_EQ(walked.firstLineEnd, row.firstLineEnd);
            }
        }
    }
}

// Streams of the bytes that make lines (and the mark's) in any order: through any buffer
// size, the same lines as through one buffer holding all, and never a line cut between
// blocks.
TEST(ObjLineSourceTest, BlockSizeChangesNoLine)
{
    const char alphabet[] = { 'a', ' ', '\\', '\\', '\r', '\n', '\n', '\xEF', '\xBB', '\xBF' };
    Lehmer random(7);
    for (int round = 0; round < 400; ++round) {
        std::string text = round % 4 == 0 ? "\xEF\xBB\xBF" : "";
        const int32_t length = random.Below(24);
        for (int32_t i = 0; i < length; ++i)
            text += alphabet[random.Below(static_cast<int32_t>(sizeof alphabet))];
        SCOPED_TRACE(::testing::PrintToString(text));
        const Walked whole = Walk(text, 0, static_cast<uint32_t>(text.size() + 1));
        for (uint32_t blockSize = 1; blockSize <= text.size(); ++blockSize) {
            const Walked walked = Walk(text, 0, blockSize);
            ASSERT_EQ(walked.lines, whole.lines) << "block size " << blockSize;
            ASSERT_EQ(walked.bytes, text);
            ASSERT_EQ(walked.firstLineEnd, whole.firstLineEnd);
        }
    }
}

// A stream that ends early: only whole lines are handed over, and the walk says so.
TEST(ObjLineSourceTest, ShortStreamHandsOverWholeLinesOnly)
{
    const std::string text = "v 1\nv 2\\\nv 3\nv 4\n";
    CObjLineSource source(4);
    std::vector<std::string> lines;
    const bool whole = source.Walk(
        0, static_cast<uint32_t>(text.size()),
        [&](uint64_t at, char* to, uint32_t count) {
            // Delivers the first 11 bytes, up to inside "v 3".
            const auto from = static_cast<std::size_t>(at);
            const std::size_t n = from >= 11 ? 0 : std::min<std::size_t>(count, 11 - from);
            std::memcpy(to, text.data() + from, n);
            return static_cast<uint32_t>(n);
        },
        [&](const CObjRun& run) {
            run.ForEachLine(
                [&](const ObjSourceLine& line) { lines.emplace_back(line.text, line.textEnd); });
        });
    EXPECT_FALSE(whole);
    EXPECT_EQ(lines, std::vector<std::string> { "v 1" });
}

} // namespace
