// The pipeline that writes faces as the matching settles them: every face written once, in
// order, never before it settled; a stop on either side ends the run; the matching's
// failure wins over the writing's.
#include "common/face_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace {

constexpr int32_t kFaces = 1000;

// Settles faces in uneven steps, the last ones only as it returns.
bool SettleInSteps(CMatchProgress& progress, std::atomic<int32_t>& settled)
{
    // Reports 7, 13, 22, 36 and so on up to 705; the next step would be 1060, so the last 295
    // faces are settled only by the return.
    for (int32_t n = 7; n < kFaces; n += n / 2 + 3) {
        // Stored before the progress is told: the other way round, a write could start on the new
        // faces while the old count still stood, and the test would wrongly call it early.
        settled.store(n);
        progress.Settled(n);
    }
    settled.store(kFaces);
    return true;
}

// Each range must begin where the one before ended, starting at 0 and ending at kFaces, which
// rules out gaps, repeats and disorder at once. The head must find no range written yet.
TEST(FacePipelineTest, WritesEveryFaceOnceInOrderOnceSettled)
{
    std::atomic<int32_t> settled { 0 };
    bool headFirst = false;
    std::vector<std::pair<int32_t, int32_t>> ranges;
    bool early = false;
    const bool done = RunFacePipeline(
        kFaces, [&](CMatchProgress& progress) { return SettleInSteps(progress, settled); },
        [&] {
            headFirst = ranges.empty();
            return true;
        },
        [&](int32_t begin, int32_t end) {
            // Compared during the write itself, since afterwards every face is settled; once true
            // it stays true.
            early = early || end > settled.load();
            ranges.emplace_back(begin, end);
            return true;
        });
    EXPECT_TRUE(done);
    EXPECT_TRUE(headFirst);
    EXPECT_FALSE(early);
    ASSERT_FALSE(ranges.empty());
    int32_t next = 0;
    for (const auto& [begin, end] : ranges) {
        EXPECT_EQ(begin, next);
        EXPECT_GT(end, begin);
        next = end;
    }
    EXPECT_EQ(next, kFaces);
}

TEST(FacePipelineTest, EitherSideStoppingEndsTheRun)
{
    struct Row {
        const char* name;
        bool matchStops;
        bool headStops;
        bool writeStops;
    };
    const Row rows[] = {
        { "the matching", true, false, false },
        { "the head", false, true, false },
        { "a write", false, false, true },
        { "none", false, false, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::atomic<bool> matchEnded { false };
        int32_t written = 0;
        const bool done = RunFacePipeline(
            kFaces,
            [&](CMatchProgress& progress) {
                // Half the faces are reported and the rest left to the return, so a write can come
                // while the matching still runs.
                progress.Settled(kFaces / 2);
                matchEnded.store(true);
                return !row.matchStops;
            },
            [&] { return !row.headStops; },
            [&](int32_t begin, int32_t end) {
                written += end - begin;
                return !row.writeStops;
            });
        EXPECT_EQ(done, !row.matchStops && !row.headStops && !row.writeStops);
        // It returns only once the matching has.
        EXPECT_TRUE(matchEnded.load());
        // A stopped run may have written some faces or none, so the count is checked only for a
        // full one.
        if (done) {
            EXPECT_EQ(written, kFaces);
        }
    }
}

TEST(FacePipelineTest, TheMatchingsFailureWinsOverTheWritings)
{
    // The two failures have unrelated types: if the write's logic_error came out instead, the
    // catch below would not take it and the test would fail.
    for (const bool writeFails : { false, true }) {
        SCOPED_TRACE(writeFails ? "both fail" : "the matching fails");
        try {
            RunFacePipeline(
                kFaces,
                [](CMatchProgress& progress) -> bool {
                    // Gives the writing 10 faces to fail on before the matching raises its own
                    // failure.
                    progress.Settled(10);
                    throw std::runtime_error("match");
                },
                [] { return true; },
                [&](int32_t, int32_t) -> bool {
                    if (writeFails)
                        throw std::logic_error("write");
                    return true;
                });
            ADD_FAILURE() << "nothing raised";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "match");
        }
    }
    // With a matching that succeeds, the write's failure must reach the caller with its own type.
    EXPECT_THROW(RunFacePipeline(
                     kFaces, [](CMatchProgress&) { return true; }, [] { return true; },
                     [](int32_t, int32_t) -> bool { throw std::logic_error("write"); }),
        std::logic_error);
}

} // namespace
