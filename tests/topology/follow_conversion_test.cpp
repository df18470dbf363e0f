// The keep-everything conversion with the mesh followed, end to end on generated pairs.
#include "preserve/conversion.h"

#include "bench/gen_obj.h"
#include "preserve/face_matcher.h"
#include "preserve/reader.h"
#include "preserve/writer.h"
#include "topology/follow_mesh.h"

#include "support/read_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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

INSTANTIATE_TEST_SUITE_P(MovedBeyond, FollowingTheMeshTest, ::testing::Values(0.0, 0.8),
    [](const ::testing::TestParamInfo<double>& row) {
        return row.param == 0.0 ? std::string("half") : std::string("corner");
    });

} // namespace
