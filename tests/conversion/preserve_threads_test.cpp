// The keep-everything conversion writes the same bytes, or fails with the same words,
// whatever the thread count: over a pair of several parts of the reader, whose cuts then
// fall among continued lines and line ends of every kind, and with a failure after each.
#include "conversion/conversion.h"

#include "bench/gen_obj.h"

#include "support/test_support.h"
#include "support/thread_setting.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Holds all that is compared between two thread counts. Both byte strings stay empty unless the
// run ended as written, so a failed run is judged by its status and message.
struct Outcome {
    ConversionStatus status;
    std::string message;
    std::string output;
    std::string report;
};

// `threads` null: as many as the machine gives.
Outcome Convert(ConversionJob job, const ScratchDir& dir, const char* threads)
{
    const std::string name = threads == nullptr ? "all" : threads;
    // A named object, so it lives until the function returns and spans RunConversion; an unnamed
    // temporary would be destroyed before the conversion starts.
    const CThreadSetting setting(threads);
    // The thread count is part of both file names, so runs sharing one folder never read back each
    // other's files. `job` is a copy, and the caller's paths stay as they were.
    job.outPath = dir.File("out-" + name + ".obj");
    job.reportPath = dir.File("report-" + name + ".json");
    CConversionResult result;
    RunConversion(job, {}, result);
    const bool written = result.End().status == ConversionStatus::kWritten;
    return { result.End().status, result.End().message,
        written ? ReadBytes(job.outPath) : std::string(),
        written ? ReadBytes(job.reportPath) : std::string() };
}

// Every line end of `text` made `lineEnd`.
std::string WithLineEnds(const std::string& text, const std::string& lineEnd)
{
    std::string out;
    // Room for the longest case, in which each line end grows from one byte to two.
    out.reserve(text.size() * 2);
    for (const char c : text) {
        if (c == '\n')
            out += lineEnd;
        else
            out += c;
    }
    return out;
}

// Every third face line continued after its second corner.
std::string WithContinuedFaces(const std::string& text)
{
    std::string out;
    std::size_t faces = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        // One past the line feed, or the end of the text when the last line has none. Either way
        // `at` moves forward on each pass, so the loop ends.
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(at, end - at);
        // The count goes up only for lines starting with "f ", because && skips the increment for
        // the rest. Faces 3, 6, 9 and so on are continued.
        if (line.rfind("f ", 0) == 0 && ++faces % 3 == 0) {
            // In "f 1/1 2/2 3/3" the inner search finds the space at 5 and the outer one the space
            // at 9, so the line splits into "f 1/1 2/2 \" and " 3/3". A face with only two corners
            // has no such space and stays whole.
            const std::size_t second = line.find(' ', line.find(' ', 2) + 1);
            if (second != std::string::npos)
                line.insert(second, " \\\n");
        }
        out += line;
        at = end;
    }
    return out;
}

// A line no reader takes, `from` the end of `text`.
std::string WithBadLine(const std::string& text, std::size_t from, const char* bad)
{
    // Moves on to the start of the next line, so the bad text never splits an existing one. `from`
    // must not exceed the text's size, and a line feed must follow that point.
    const std::size_t at = text.find('\n', text.size() - from) + 1;
    return text.substr(0, at) + bad + text.substr(at);
}

TEST(PreserveThreadsTest, SameOutcomeForEveryThreadCount)
{
    ScratchDir dir;
    const std::string sculptPath = dir.File("generated-sculpt.obj");
    const std::string uvPath = dir.File("generated-uv.obj");
    GenOptions options;
    options.package = true;
    // Some four megabytes of sculpt: a few parts of the reader and the writer.
    ASSERT_TRUE(GenerateObjPair(40000, 11, sculptPath.c_str(), uvPath.c_str(), options));
    const std::string sculpt = ReadBytes(sculptPath);
    const std::string uv = ReadBytes(uvPath);
    const std::function<std::string(const std::string&)> same
        = [](const std::string& t) { return t; };
    const struct {
        const char* name;
        std::function<std::string(const std::string&)> sculpt;
        std::function<std::string(const std::string&)> uv;
        bool mark;
        bool written;
        // The default lets the other rows leave this out; only "the mesh followed" sets it.
        bool topology = false;
    } cases[] = {
        { "as generated", same, same, false, true },
        { "CR LF", [](const std::string& t) { return WithLineEnds(t, "\r\n"); },
            [](const std::string& t) { return WithLineEnds(t, "\r\n"); }, false, true },
        { "CR alone in the sculpt", [](const std::string& t) { return WithLineEnds(t, "\r"); },
            same, false, true },
        { "continued faces", WithContinuedFaces, WithContinuedFaces, false, true },
        { "faces without UVs marked", same, same, true, true },
        { "the mesh followed", same, same, false, true, true },
        { "a byte-order mark, the last line without its line end",
            [](const std::string& t) { return "\xEF\xBB\xBF" + t.substr(0, t.size() - 1); }, same,
            false, true },
        { "the last line ending in a backslash",
            [](const std::string& t) { return t + "# the end \\\n"; }, same, false, true },
        { "a bad sculpt line near the end",
            [](const std::string& t) { return WithBadLine(t, 1000, "f 1 2\n"); }, same, false,
            false },
        { "two bad UV lines, the first one reported", same,
            [](const std::string& t) {
                // The inner call puts a bad line near the end, then the outer one puts another
                // about halfway, ahead of it. The two lie far apart, so which is met first could
                // depend on the threads, while the message must not.
                return WithBadLine(WithBadLine(t, 1000, "v 1 x 2\n"), t.size() / 2, "f 0 1 2\n");
            },
            false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConversionJob job;
        job.mode = ConversionMode::kPreserve;
        job.sculptPath = dir.File("sculpt.obj");
        job.uvPath = dir.File("uv.obj");
        job.markUnmatched = c.mark;
        job.topology = c.topology;
        // Both inputs are written afresh from the generated bytes for each case, then shared by
        // all five runs of it.
        WriteBytes(job.sculptPath, c.sculpt(sculpt));
        WriteBytes(job.uvPath, c.uv(uv));
        // The run on one thread is the yardstick for the others. It is checked with ASSERT, since
        // comparing against a wrong baseline would prove nothing.
        const Outcome one = Convert(job, dir, "1");
        ASSERT_EQ(one.status, c.written ? ConversionStatus::kWritten : ConversionStatus::kFailed)
            << one.message;
        // Keeps a written case from passing by comparing two empty outputs.
        ASSERT_EQ(one.output.empty(), !c.written);
        // The cast gives all four elements one type; with a bare nullptr the list's element type
        // could not be deduced.
        for (const char* threads : { "2", "3", "8", static_cast<const char*>(nullptr) }) {
            SCOPED_TRACE(threads == nullptr ? "all" : threads);
            const Outcome many = Convert(job, dir, threads);
            EXPECT_EQ(many.status, one.status);
            EXPECT_EQ(many.message, one.message);
            EXPECT_TRUE(BytesEqual(one.output, many.output));
            EXPECT_TRUE(BytesEqual(one.report, many.report));
        }
    }
}

} // namespace
