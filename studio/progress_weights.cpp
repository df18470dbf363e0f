#include "studio/progress_weights.h"

#include <iterator>

namespace {

// Shares of a conversion's time from the first report of each stage to the next stage's
// (read sculpt, read UV file, match, write), as the window receives the reports: medians of
// `veltrano-progress --calls-only` on the benchmarks' 1M pairs, on all cores and on two,
// averaged (docs/benchmarks.md; the reads weigh more on fewer cores). The
// UV file is read beside the sculpt, so its reports mostly arrive at once; with the mesh
// followed the writing waits for the walk and its reports come with the matching's.
constexpr double kPlainWeights[] = { 0.40, 0.08, 0.38, 0.14 };
constexpr double kPreserveWeights[] = { 0.37, 0.09, 0.44, 0.10 };
constexpr double kFollowMeshWeights[] = { 0.29, 0.06, 0.58, 0.07 };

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
