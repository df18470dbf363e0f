// Whatever the thread count (1, a few, as many as the machine gives), a conversion writes
// the same output and report bytes, and a plain run that raises raises the same.
#include "conversion/conversion.h"

#include "bench/gen_obj.h"

#include "support/test_support.h"
#include "support/thread_setting.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void SetThreads(const char* value)
{
    CThreadSetting::Set(value);
}

struct Written {
    std::string output;
    std::string report;
};

// The machine's own count: VELTRANO_THREADS unset.
constexpr const char* kAll = nullptr;

std::string Named(const char* threads)
{
    return threads == kAll ? "all" : threads;
}

Written Convert(ConversionJob job, const ScratchDir& out, const char* threads)
{
    SetThreads(threads);
    job.outPath = out.File("out-" + Named(threads) + ".obj");
    job.reportPath = out.File("report-" + Named(threads) + ".json");
    CConversionResult result;
    RunConversion(job, {}, result);
    SetThreads(nullptr);
    EXPECT_EQ(result.End().status, ConversionStatus::kWritten) << result.End().message;
    return { ReadBytes(job.outPath), ReadBytes(job.reportPath) };
}

TEST(ConversionThreadsTest, SameBytesForEveryThreadCount)
{
    for (const ConversionMode mode : { ConversionMode::kPlain, ConversionMode::kPreserve }) {
        // Small: one read block; medium: many blocks, each cut into runs per thread.
        for (const uint64_t quads : { uint64_t { 24 }, uint64_t { 40000 } }) {
            SCOPED_TRACE(testing::Message()
                << (mode == ConversionMode::kPlain ? "plain" : "preserve") << ", " << quads
                << " quads");
            ScratchDir dir;
            ConversionJob job;
            job.mode = mode;
            job.sculptPath = dir.File("sculpt.obj");
            job.uvPath = dir.File("uv.obj");
            GenOptions options;
            options.package = mode == ConversionMode::kPreserve;
            ASSERT_TRUE(
                GenerateObjPair(quads, 5, job.sculptPath.c_str(), job.uvPath.c_str(), options));
            const Written one = Convert(job, dir, "1");
            ASSERT_FALSE(one.output.empty());
            for (const char* threads : { "2", "3", "8", kAll }) {
                SCOPED_TRACE(Named(threads));
                const Written many = Convert(job, dir, threads);
                EXPECT_TRUE(BytesEqual(one.output, many.output));
                EXPECT_TRUE(BytesEqual(one.report, many.report));
            }
        }
    }
}

TEST(ConversionThreadsTest, SameFailureForEveryThreadCount)
{
    // Spread over several chunks of the matching: a sculpt face that cannot be taken, after
    // every other, raises once all the chunks before it are matched.
    ScratchDir dir;
    ConversionJob job;
    job.mode = ConversionMode::kPlain;
    job.sculptPath = dir.File("sculpt.obj");
    job.uvPath = dir.File("uv.obj");
    ASSERT_TRUE(GenerateObjPair(40000, 5, job.sculptPath.c_str(), job.uvPath.c_str(), {}));
    WriteBytes(job.sculptPath, ReadBytes(job.sculptPath) + "f 999999999/1 1/1 2/2 3/3\n");
    std::string message;
    std::string reason;
    for (const char* threads : { "1", "2", "3", "8", kAll }) {
        SCOPED_TRACE(Named(threads));
        SetThreads(threads);
        job.outPath = dir.File("out.obj");
        CConversionResult result;
        RunConversion(job, {}, result);
        SetThreads(nullptr);
        ASSERT_EQ(result.End().status, ConversionStatus::kRaised);
        EXPECT_FALSE(FileExists(job.outPath));
        if (message.empty()) {
            message = result.End().message;
            reason = result.End().reason;
            EXPECT_FALSE(reason.empty());
        }
        EXPECT_EQ(result.End().message, message);
        EXPECT_EQ(result.End().reason, reason);
    }
}

} // namespace
