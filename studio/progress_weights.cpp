#include "studio/progress_weights.h"

#include <iterator>

namespace {

// Shares of a conversion's time from the first report of each stage to the next stage's
// (read sculpt, read UV file, match, write), as the window receives the reports: medians of
// `veltrano-progress --calls-only` on the benchmarks' 1M pairs, on all cores and on two,
// averaged (docs/benchmarks.md): on many cores the writing, which follows the matching,
// weighs more; on two the reads do. The UV file is read beside the sculpt, so its reports
// mostly arrive at once.
constexpr double kPlainWeights[] = { 0.39, 0.09, 0.34, 0.18 };
constexpr double kPreserveWeights[] = { 0.29, 0.10, 0.45, 0.16 };
constexpr double kFollowMeshWeights[] = { 0.21, 0.07, 0.62, 0.10 };

} // namespace

int OverallProgress(const StudioProgress& progress, const ConversionJob& job, int scale)
{
    if (!progress.started)
        return 0;
    const double* weights = job.mode == ConversionMode::kPlain ? kPlainWeights
        : job.topology                                         ? kFollowMeshWeights
                                                               : kPreserveWeights;
    const auto stage = static_cast<std::size_t>(progress.stage);
    constexpr std::size_t kStages = std::size(kPlainWeights);
    double done = 0.0;
    for (std::size_t i = 0; i < stage && i < kStages; ++i)
        done += weights[i];
    if (stage < kStages)
        done += weights[stage] * progress.fraction;
    const int position = static_cast<int>(done * scale + 0.5);
    return position > scale ? scale : position;
}
