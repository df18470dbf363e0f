// The keep-everything conversion with the mesh followed, end to end on generated pairs.
#include "preserve/conversion.h"

#include "bench/gen_obj.h"
#include "preserve/face_matcher.h"
#include "preserve/reader.h"
#include "preserve/writer.h"
#include "topology/follow_mesh.h"

#include "support/fault_support.h"
#include "support/read_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <utility>

namespace {

// Enough quads that the matching runs in several chunks.
constexpr uint64_t kQuads = 30000;

// The sculpt's "v" lines with x above `cut` moved a little: sculpted further there.
void SculptFurther(const std::string& path, double cut)
{
    const std::string bytes = ReadBytes(path);
    std::string moved;
    std::size_t begin = 0;
    while (begin < bytes.size()) {
        std::size_t end = bytes.find('\n', begin);
        end = end == std::string::npos ? bytes.size() : end + 1;
        const std::string line = bytes.substr(begin, end - begin);
        double x = 0.0, y = 0.0, z = 0.0;
        if (line.rfind("v ", 0) == 0 && std::sscanf(line.c_str(), "v %lf %lf %lf", &x, &y, &z) == 3
            && x > cut) {
            char text[96];
            std::snprintf(text, sizeof text, "v %.6f %.6f %.6f\n", x, y + 0.01, z);
            moved += text;
        } else {
            moved += line;
        }
        begin = end;
    }
    WriteBytes(path, moved);
}

// With --topology the faces are settled up to the first one the position match left
// without a partner, and the rest once the walk is over: the output is what matching,
// following the mesh and saving one after the other write, whether that face comes early
// (half the model moved) or late (a corner of it).
class FollowingTheMeshTest : public ::testing::TestWithParam<double> {
protected:
    void SetUp() override
    {
        GenOptions options;
        options.package = true;
        ASSERT_TRUE(
            GenerateObjPair(kQuads, 7, m_job.sculptPath.c_str(), m_job.uvPath.c_str(), options));
    }

    ScratchDir m_inputs;
    ScratchDir m_out;
    PreserveJob m_job = [this] {
        PreserveJob job;
        job.sculptPath = m_inputs.File("sculpt.obj");
        job.uvPath = m_inputs.File("uv.obj");
        job.outPath = m_out.File("out.obj");
        return job;
    }();
};

TEST_P(FollowingTheMeshTest, WritesWhatTheStepsWrite)
{
    SculptFurther(m_job.sculptPath, GetParam());
    m_job.topology = true;
    PreserveOutcome outcome;
    RunPreserveConversion(m_job, {}, outcome);
    ASSERT_EQ(outcome.end.status, ConversionStatus::kWritten) << outcome.end.message;

    CPolyMesh sculpt;
    CPolyMesh uv;
    CPolyMatch match;
    ASSERT_TRUE(
        ReadAndMatchPolyPair(m_job.sculptPath, m_job.uvPath, m_job.tolerance, sculpt, uv, match));
    const int32_t byPosition = match.m_matched;
    TopologyOutcome topology;
    FollowMesh(sculpt, uv, m_job.tolerance, match, topology);
    const std::string steps = m_inputs.File("steps.obj");
    ASSERT_TRUE(SavePreservedObj(m_job.sculptPath, m_job.uvPath, sculpt, uv, match, steps));
    EXPECT_TRUE(BytesEqual(ReadBytes(steps), ReadBytes(m_job.outPath)));
    EXPECT_EQ(outcome.topology.byPosition, byPosition);
    EXPECT_GT(outcome.topology.byMesh, 0);
    EXPECT_EQ(outcome.match.m_matched, match.m_matched);
    EXPECT_GT(match.m_matched, byPosition);
}

// Moved whole, the faces are matched under the transform in chunks on a few cores and
// settled as they go while the output is written: the same bytes as the steps one after
// the other (which match under it in two halves).
TEST(FollowingTheMeshWholeTest, WritesWhatTheStepsWrite)
{
    ScratchDir inputs;
    ScratchDir out;
    PreserveJob job;
    job.sculptPath = inputs.File("sculpt.obj");
    job.uvPath = inputs.File("uv.obj");
    job.outPath = out.File("out.obj");
    job.topology = true;
    GenOptions options;
    options.move = GenMove::kWhole;
    ASSERT_TRUE(GenerateObjPair(kQuads, 7, job.sculptPath.c_str(), job.uvPath.c_str(), options));
    PreserveOutcome outcome;
    RunPreserveConversion(job, {}, outcome);
    ASSERT_EQ(outcome.end.status, ConversionStatus::kWritten) << outcome.end.message;
    EXPECT_TRUE(outcome.topology.transformFound);

    CPolyMesh sculpt;
    CPolyMesh uv;
    CPolyMatch match;
    ASSERT_TRUE(ReadAndMatchPolyPair(job.sculptPath, job.uvPath, job.tolerance, sculpt, uv, match));
    TopologyOutcome topology;
    FollowMesh(sculpt, uv, job.tolerance, match, topology);
    const std::string steps = inputs.File("steps.obj");
    ASSERT_TRUE(SavePreservedObj(job.sculptPath, job.uvPath, sculpt, uv, match, steps));
    EXPECT_TRUE(BytesEqual(ReadBytes(steps), ReadBytes(job.outPath)));
    EXPECT_EQ(outcome.topology.byTransform, match.m_matched);
}

// Asks to stop once the match stage has come to `from`.
class CStopInTheMatch final : public CConversionProgress {
public:
    explicit CStopInTheMatch(double from)
        : m_from(from)
    {
    }
    void Report(ConversionStage stage, double fraction) noexcept override
    {
        if (stage == ConversionStage::kMatch && fraction >= m_from)
            m_cancel.store(true);
    }
    ConversionControl Control() { return { this, &m_cancel }; }
    std::atomic<bool> m_cancel { false };

private:
    double m_from;
};

// Stopped while the faces are matched under the transform (on a few cores, some of them
// already written) or while the walk's rounds go on, the conversion ends as cancelled with
// nothing written.
TEST(FollowingTheMeshStopTest, StoppedUnderTheTransformOrInTheWalkWritesNothing)
{
    for (const auto& [move, from] :
        { std::pair { GenMove::kWhole, 0.72 }, std::pair { GenMove::kHalf, 0.8 } }) {
        SCOPED_TRACE(GenMoveName(move));
        ScratchDir inputs;
        ScratchDir out;
        PreserveJob job;
        job.sculptPath = inputs.File("sculpt.obj");
        job.uvPath = inputs.File("uv.obj");
        job.outPath = out.File("out.obj");
        job.topology = true;
        GenOptions options;
        options.move = move;
        ASSERT_TRUE(
            GenerateObjPair(kQuads, 7, job.sculptPath.c_str(), job.uvPath.c_str(), options));
        CStopInTheMatch stop(from);
        PreserveOutcome outcome;
        RunPreserveConversion(job, stop.Control(), outcome);
        EXPECT_TRUE(stop.m_cancel.load());
        EXPECT_EQ(outcome.end.status, ConversionStatus::kCancelled) << outcome.end.message;
        EXPECT_TRUE(DirEntries(out.Path()).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(MovedBeyond, FollowingTheMeshTest, ::testing::Values(0.0, 0.8),
    [](const ::testing::TestParamInfo<double>& row) {
        return row.param == 0.0 ? std::string("half") : std::string("corner");
    });

} // namespace
