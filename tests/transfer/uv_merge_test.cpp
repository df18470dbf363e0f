#include "transfer/uv_merge.h"

#include <gtest/gtest.h>

namespace {

TEST(UvMergeTest, ToleranceIsTheFloatNearestToOneMillionth)
{
    EXPECT_EQ(kFaceMatchTolerance, 1e-6f);
}

} // namespace
