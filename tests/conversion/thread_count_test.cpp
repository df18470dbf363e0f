// Whatever the thread count, a conversion writes the same output and report bytes.
#include "conversion/conversion.h"

#include "bench/gen_obj.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

void SetThreads(const char* value)
{
#if defined(_WIN32)
    _putenv_s("VELTRANO_THREADS", value == nullptr ? "" : value);
#else
    if (value == nullptr)
        unsetenv("VELTRANO_THREADS");
    else
        setenv("VELTRANO_THREADS", value, 1);
#endif
}

struct Written {
    std::string output;
    std::string report;
};

Written Convert(ConversionJob job, const ScratchDir& out, const char* threads)
{
    SetThreads(threads);
    job.outPath = out.File(std::string("out-") + threads + ".obj");
    job.reportPath = out.File(std::string("report-") + threads + ".json");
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
            for (const char* threads : { "2", "3", "8" }) {
                SCOPED_TRACE(threads);
                const Written many = Convert(job, dir, threads);
                EXPECT_TRUE(BytesEqual(one.output, many.output));
                EXPECT_TRUE(BytesEqual(one.report, many.report));
            }
        }
    }
}

// Following the mesh: the transform's search and the match under it (the sculpt moved
// whole), the edge tables and the walk's rounds, each split over the threads (half of it
// moved; about 200 faces a round at this size, so every round's steps run in chunks).
TEST(ConversionThreadsTest, SameBytesForEveryThreadCountFollowingTheMesh)
{
    for (const GenMove move : { GenMove::kWhole, GenMove::kHalf }) {
        SCOPED_TRACE(GenMoveName(move));
        ScratchDir dir;
        ConversionJob job;
        job.mode = ConversionMode::kPreserve;
        job.topology = true;
        job.sculptPath = dir.File("sculpt.obj");
        job.uvPath = dir.File("uv.obj");
        GenOptions options;
        options.move = move;
        ASSERT_TRUE(GenerateObjPair(40000, 5, job.sculptPath.c_str(), job.uvPath.c_str(), options));
        const Written one = Convert(job, dir, "1");
        ASSERT_FALSE(one.output.empty());
        for (const char* threads : { "2", "3", "8" }) {
            SCOPED_TRACE(threads);
            const Written many = Convert(job, dir, threads);
            EXPECT_TRUE(BytesEqual(one.output, many.output));
            EXPECT_TRUE(BytesEqual(one.report, many.report));
        }
    }
}

} // namespace
