// How far the whole run has got, for the progress bar: each stage weighed by the share of
// a conversion's time it takes in the job's mode. Portable.
#pragma once

#include "conversion/conversion.h"
#include "studio/studio_run.h"

// Where the whole run of `job` has got, 0 to `scale`; never more than `scale`, and never
// less for a later stage or a larger fraction.
int OverallProgress(const StudioProgress& progress, const ConversionJob& job, int scale);
