/*
 * Checks how the thread count is chosen and how a pool shares numbered chunks among threads. The
 * choice is tested first as a plain function of a setting and a core count, then through the
 * environment variable. The pool is then run with several sizes, counting how often each chunk
 * runs, and once with chunks that throw, after which the same pool has to work again.
 */
#include "framework/chunk_pool.h"
#include "framework/thread_count.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Null removes the variable. On Windows an empty value does the same, so there the two cannot be
// told apart.
void SetVariable(const char* name, const char* value)
{
#if defined(_WIN32)
    _putenv_s(name, value == nullptr ? "" : value);
#else
    if (value == nullptr)
        unsetenv(name);
    else
        setenv(name, value, 1);
#endif
}

struct ThreadCountCase {
    const char* name;
    const char* setting;
    unsigned cores;
    int expected;
};

class ThreadCountForTest : public ::testing::TestWithParam<ThreadCountCase> { };

TEST_P(ThreadCountForTest, TakesAWholeNumberSettingElseTheCappedCores)
{
    EXPECT_EQ(ThreadCountFor(GetParam().setting, GetParam().cores), GetParam().expected);
}

// The cap binds only the machine's count: "40" on 4 cores gives 40. Settings outside 1 to 256, or
// not purely digits, fall back to the cores, so "257" gives 4. Row names become test names and
// must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Cases, ThreadCountForTest,
    ::testing::Values(ThreadCountCase { "Unset", nullptr, 6, 6 },
        ThreadCountCase { "UnknownCores", nullptr, 0, 1 },
        ThreadCountCase { "ManyCoresCapped", nullptr, 64, kMaxMachineThreads },
        ThreadCountCase { "One", "1", 64, 1 }, ThreadCountCase { "AboveTheCap", "40", 4, 40 },
        ThreadCountCase { "Largest", "256", 4, 256 }, ThreadCountCase { "TooLarge", "257", 4, 4 },
        ThreadCountCase { "Overflowing", "99999999999999999999", 4, 4 },
        ThreadCountCase { "Zero", "0", 4, 4 }, ThreadCountCase { "Negative", "-2", 4, 4 },
        ThreadCountCase { "Empty", "", 4, 4 }, ThreadCountCase { "Word", "all", 4, 4 },
        ThreadCountCase { "TrailingJunk", "3x", 4, 4 }, ThreadCountCase { "Spaced", " 3", 4, 4 }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ThreadCountTest, FollowsTheVariable)
{
    SetVariable("VELTRANO_THREADS", "3");
    EXPECT_EQ(ThreadCount(), 3);
    // Also leaves the variable unset for later tests. The machine's count is unknown here, so only
    // its range is checked.
    SetVariable("VELTRANO_THREADS", nullptr);
    EXPECT_GE(ThreadCount(), 1);
    EXPECT_LE(ThreadCount(), kMaxMachineThreads);
}

TEST(ChunkPoolTest, RunsEveryChunkOnceRoundAfterRound)
{
    for (const int threads : { 0, 1, 2, 3, 8 }) {
        SCOPED_TRACE(threads);
        CChunkPool pool(threads);
        EXPECT_GE(pool.Threads(), 1);
        for (const int chunks : { 0, 1, 2, 7, 100 }) {
            // Atomic because chunks may run on different threads at once.
            std::vector<std::atomic<int>> runs(static_cast<std::size_t>(chunks));
            pool.Run(chunks, [&](int i) { runs[static_cast<std::size_t>(i)].fetch_add(1); });
            for (int i = 0; i < chunks; ++i)
                EXPECT_EQ(runs[static_cast<std::size_t>(i)].load(), 1) << "chunk " << i;
        }
    }
}

TEST(ChunkPoolTest, RaisesTheLowestFailedChunksFailureAndStaysUsable)
{
    for (const int threads : { 1, 2, 8 }) {
        SCOPED_TRACE(threads);
        CChunkPool pool(threads);
        try {
            // Chunk 3 raises first on one thread; with more, 5 may too, but 3 is named.
            pool.Run(64, [](int i) {
                if (i == 3 || i == 5)
                    throw std::runtime_error(std::to_string(i));
            });
            ADD_FAILURE() << "nothing raised";
        } catch (const std::runtime_error& e) {
            if (threads == 1)
                EXPECT_STREQ(e.what(), "3");
            else
                EXPECT_TRUE(std::string(e.what()) == "3" || std::string(e.what()) == "5");
        }
        // The chunk numbers 0 to 9 add up to 45, so a chunk skipped or repeated after the failed
        // round would show.
        std::atomic<int> sum { 0 };
        pool.Run(10, [&](int i) { sum += i; });
        EXPECT_EQ(sum.load(), 45);
    }
}

} // namespace
