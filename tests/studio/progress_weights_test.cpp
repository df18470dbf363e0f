// The progress bar over the whole run.
#include "studio/progress_weights.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressWeights, OverallProgressNeverGoesBackAndEndsFull)
{
    int last = OverallProgress({}, 1000);
    EXPECT_EQ(last, 0);
    for (const ConversionStage stage : { ConversionStage::kReadSculpt, ConversionStage::kReadUv,
             ConversionStage::kMatch, ConversionStage::kWrite }) {
        for (const double fraction : { 0.0, 0.3, 1.0 }) {
            const int position = OverallProgress({ true, stage, fraction }, 1000);
            EXPECT_GE(position, last);
            last = position;
        }
    }
    EXPECT_EQ(last, 1000);
}

} // namespace
