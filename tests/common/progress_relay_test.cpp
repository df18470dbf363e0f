// The relay between a conversion's threads and the front end's sink: what it passes on,
// in which order, and when it tells the work to stop.
#include "common/progress_relay.h"

#include "support/progress_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {

constexpr auto kSculpt = ConversionStage::kReadSculpt;
constexpr auto kUv = ConversionStage::kReadUv;
constexpr auto kMatch = ConversionStage::kMatch;
constexpr auto kWrite = ConversionStage::kWrite;

// Only a report uses the fraction. A restart uses the stage alone, and completing and pausing use
// neither, so their values are fillers.
struct Step {
    enum Kind { kReport, kRestart, kComplete, kPause } kind;
    ConversionStage stage;
    double fraction;
};

Step Report(ConversionStage stage, double fraction)
{
    return { Step::kReport, stage, fraction };
}

using Call = CRecordingProgress::Call;

TEST(ProgressRelayTest, PassesStagesOnInOrder)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The steps are played into the relay in order; the calls are the full list the sink must have
    // received by the end, nothing more and nothing less.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<Call> calls;
    };
    // In the first case UV's 0.5 is held until the sculpt reaches 1.0, and the match's 1.0 until
    // UV does. In the rerun case the held 0.8 must be gone: were it kept, it would come out when
    // UV ends, and the 0.1 after it would be dropped as a step back.
    const Case cases[] = {
        { "a later stage waits for the earlier ones to end",
            { Report(kUv, 0.5), Report(kSculpt, 0.2), Report(kSculpt, 1.0), Report(kMatch, 1.0),
                Report(kUv, 1.0) },
            { { kSculpt, 0.2 }, { kSculpt, 1.0 }, { kUv, 0.5 }, { kUv, 1.0 }, { kMatch, 1.0 } } },
        { "less than was passed on, and an ended stage, are dropped",
            { Report(kSculpt, 0.5), Report(kSculpt, 0.4), Report(kSculpt, 1.0),
                Report(kSculpt, 0.7), Report(kUv, 0.3) },
            { { kSculpt, 0.5 }, { kSculpt, 1.0 }, { kUv, 0.3 } } },
        { "fractions are clamped",
            { Report(kSculpt, nan), Report(kSculpt, 2.0), Report(kUv, -1.0) },
            { { kSculpt, 0.0 }, { kSculpt, 1.0 }, { kUv, 0.0 } } },
        { "a rerun stage forgets what was held back",
            { Report(kSculpt, 1.0), Report(kMatch, 0.8), { Step::kRestart, kMatch, 0.0 },
                Report(kUv, 1.0), Report(kMatch, 0.1) },
            { { kSculpt, 1.0 }, { kUv, 1.0 }, { kMatch, 0.1 } } },
        { "a rerun of a stage under way keeps what was shown",
            { Report(kSculpt, 0.6), { Step::kRestart, kSculpt, 0.0 }, Report(kSculpt, 0.3),
                Report(kSculpt, 1.0) },
            { { kSculpt, 0.6 }, { kSculpt, 1.0 } } },
        { "completing ends every stage",
            { Report(kSculpt, 0.3), { Step::kComplete, kSculpt, 0.0 } },
            { { kSculpt, 0.3 }, { kSculpt, 1.0 }, { kUv, 1.0 }, { kMatch, 1.0 },
                { kWrite, 1.0 } } },
        { "a report within a stage is passed on once time has gone by",
            { Report(kSculpt, 0.1), { Step::kPause, kSculpt, 0.0 }, Report(kSculpt, 0.2) },
            { { kSculpt, 0.1 }, { kSculpt, 0.2 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made before the relay, so that it is destroyed after it: the relay reaches the sink
        // through the control it was given.
        CRecordingProgress sink;
        CProgressRelay relay(sink.Control());
        for (const Step& step : c.steps) {
            switch (step.kind) {
            case Step::kReport:
                // The result says whether to go on, not whether the sink was told: it is true for
                // dropped and held reports too, since nobody asks for a stop here.
                EXPECT_TRUE(relay.Report(step.stage, step.fraction));
                break;
            case Step::kRestart:
                relay.Restart(step.stage);
                break;
            case Step::kComplete:
                relay.Complete();
                break;
            case Step::kPause:
                // Has to outlast the time the relay lets pass between two reports within a stage,
                // or the 0.2 that follows would not reach the sink.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                break;
            }
        }
        // Fatal, because the loop below indexes the sink's calls by the expected count.
        ASSERT_EQ(sink.Calls().size(), c.calls.size());
        for (std::size_t i = 0; i < c.calls.size(); ++i) {
            EXPECT_EQ(sink.Calls()[i].stage, c.calls[i].stage) << "call " << i;
            // Exact comparison holds because a fraction is passed on as it came or clamped to 0 or
            // 1, never computed anew.
            EXPECT_EQ(sink.Calls()[i].fraction, c.calls[i].fraction) << "call " << i;
        }
    }
}

TEST(ProgressRelayTest, MetersMapTheirSpanAndSeeTheStopRequest)
{
    CRecordingProgress sink;
    CProgressRelay relay(sink.Control());
    const CStageMeter meter(relay, kSculpt);
    // Spans nest: the first half of 0.5 to 1.0 is 0.5 to 0.75, and its middle is 0.625. All of
    // these are exact in binary, so the check below can ask for equality.
    EXPECT_TRUE(meter.Span(0.5, 1.0).Span(0.0, 0.5).Report(0.5));
    ASSERT_EQ(sink.Calls().size(), 1u);
    EXPECT_EQ(sink.Calls()[0].fraction, 0.625);
    EXPECT_FALSE(meter.Stopped());
    // Once the flag is set, the meter and the relay both answer false, even for a stage whose turn
    // has not come.
    sink.m_cancel.store(true);
    EXPECT_TRUE(meter.Stopped());
    EXPECT_FALSE(meter.Report(0.7));
    EXPECT_FALSE(relay.Report(kWrite, 0.1));

    // No sink, no flag: nothing to tell, never a stop.
    CProgressRelay quiet({});
    EXPECT_TRUE(quiet.Report(kMatch, 0.5));
    EXPECT_FALSE(quiet.Cancelled());
    // A meter made without a relay behaves like one nobody listens to, so code that takes a meter
    // needs no special case for callers without progress.
    EXPECT_TRUE(CStageMeter().Report(0.5));
    EXPECT_FALSE(CStageMeter().Stopped());
}

// Two threads report at once, as the two reads of a conversion do: the sink still sees one
// call at a time, in order.
TEST(ProgressRelayTest, ThreadsReportingAtOnceReachTheSinkOneAtATime)
{
    // Outlives the relay's block, so the calls are looked at only after the relay is gone and both
    // threads are done.
    CRecordingProgress sink;
    {
        CProgressRelay relay(sink.Control());
        constexpr int kReports = 20000;
        // UV is the later stage, so its reports have to wait while this thread is still busy with
        // the sculpt; the last report of each loop is exactly 1.0 and ends its stage.
        std::thread uv([&] {
            for (int i = 1; i <= kReports; ++i)
                relay.Report(kUv, static_cast<double>(i) / kReports);
        });
        for (int i = 1; i <= kReports; ++i)
            relay.Report(kSculpt, static_cast<double>(i) / kReports);
        // Joined before completing, so no UV report can come in during or after it, and before the
        // block ends, because the thread uses the relay by reference.
        uv.join();
        relay.Complete();
    }
    EXPECT_TRUE(sink.Orderly(true));
}

TEST(ProgressRelayTest, MeteredChunksCoverEveryItemOnceAndStopWhenAsked)
{
    // No items, less than a chunk, exactly one, one item over, and several whole chunks: the sizes
    // where a wrong chunk border would show.
    for (const int32_t count : { 0, 1, kMeteredChunk, kMeteredChunk + 1, 3 * kMeteredChunk }) {
        for (const bool backwards : { false, true }) {
            SCOPED_TRACE(::testing::Message() << count << (backwards ? " backwards" : ""));
            std::vector<int> seen(static_cast<std::size_t>(count));
            // The border the next chunk must touch: its first item going forwards, its end going
            // backwards. Chunks that leave a gap, overlap or come out of order fail the check in
            // the work.
            int32_t next = backwards ? count : 0;
            const auto work = [&](int32_t first, int32_t last) {
                EXPECT_EQ(backwards ? last : first, next);
                next = backwards ? first : last;
                // The range is half open and runs upwards within a chunk in both directions; only
                // the order of the chunks is reversed.
                for (int32_t i = first; i < last; ++i)
                    ++seen[static_cast<std::size_t>(i)];
            };
            const bool whole = backwards ? MeteredChunksBackwards(count, {}, work)
                                         : MeteredChunks(count, {}, work);
            EXPECT_TRUE(whole);
            // There are exactly as many counters as items, so this many ones means that none was
            // skipped or done twice.
            EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), count);

            // Asked to stop at the first report: one chunk done, no more.
            CRecordingProgress sink(kSculpt);
            CProgressRelay relay(sink.Control());
            int32_t chunks = 0;
            const auto counted = [&](int32_t, int32_t) { ++chunks; };
            const CStageMeter meter(relay, kSculpt);
            const bool stopped = backwards ? !MeteredChunksBackwards(count, meter, counted)
                                           : !MeteredChunks(count, meter, counted);
            // With no items no chunk runs and nothing is reported, so the stop is never asked for
            // and the call counts as whole. With a single item the one chunk does all the work,
            // yet the result still says stopped.
            EXPECT_EQ(stopped, count > 0);
            EXPECT_EQ(chunks, count > 0 ? 1 : 0);
        }
    }
}

} // namespace
