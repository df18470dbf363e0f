#include "studio/progress_weights.h"

#include <iterator>

namespace {

// Shares of a conversion's time, from the benchmarks' stage timings: the two reads take
// most of it, the matching least.
constexpr double kStageWeights[] = { 0.35, 0.30, 0.10, 0.25 };

} // namespace

int OverallProgress(const StudioProgress& progress, int scale)
{
    if (!progress.started)
        return 0;
    const auto stage = static_cast<std::size_t>(progress.stage);
    double done = 0.0;
    for (std::size_t i = 0; i < stage && i < std::size(kStageWeights); ++i)
        done += kStageWeights[i];
    if (stage < std::size(kStageWeights))
        done += kStageWeights[stage] * progress.fraction;
    const int position = static_cast<int>(done * scale + 0.5);
    return position > scale ? scale : position;
}
