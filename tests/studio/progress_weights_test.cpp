// The progress bar over the whole run.
#include "studio/progress_weights.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressWeights, OverallProgressNeverGoesBackAndEndsFullInEveryMode)
{
    struct Row {
        const char* name;
        ConversionMode mode;
        bool topology;
    };
    const Row rows[] = {
        { "plain", ConversionMode::kPlain, false },
        { "keep everything", ConversionMode::kPreserve, false },
        { "the mesh followed", ConversionMode::kPreserve, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ConversionJob job;
        job.mode = row.mode;
        job.topology = row.topology;
        // A progress with nothing set yet must stand at 0, which is also where the comparison
        // below starts.
        int last = OverallProgress({}, job, 1000);
        EXPECT_EQ(last, 0);
        // The last position is carried from one stage to the next, so a stage at fraction 0.0 is
        // compared with the one before at 1.0 and may not start behind it.
        for (const ConversionStage stage : { ConversionStage::kReadSculpt, ConversionStage::kReadUv,
                 ConversionStage::kMatch, ConversionStage::kWrite }) {
            for (const double fraction : { 0.0, 0.3, 1.0 }) {
                const int position = OverallProgress({ true, stage, fraction }, job, 1000);
                EXPECT_GE(position, last);
                last = position;
            }
        }
        // The end of the write stage must be exactly 1000; weights that rounded to 999 would leave
        // the bar short.
        EXPECT_EQ(last, 1000);
    }
}

} // namespace
