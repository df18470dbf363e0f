// The texts the window makes from what the user typed and what a conversion ended with.
// Portable, so that they are checked natively.
#pragma once

#include "common/conversion_control.h"
#include "framework/array.h"
#include "studio/studio_run.h"

#include <cstdint>
#include <string>
#include <vector>

// How many faces the list shows before it says how many more there are.
inline constexpr int32_t kFaceListLimit = 10000;

// "419 faces: 417 took UVs, 2 did not (1 of them ambiguous)."
std::string SummaryLine(const StudioCounts& counts);

// The stage in words, for beside the progress bar.
const char* StageText(ConversionStage stage);

// Where the whole run has got, 0 to `scale`: the stages weighed by the share of the time
// they take.
int OverallProgress(const StudioProgress& progress, int scale);

// The lines of the list: the 1-based face numbers of `unmatched` (0-based, ascending),
// those also in `ambiguous` marked, the first `limit` of them and then "and N more".
std::vector<std::string> FaceListLines(
    const CArray<int32_t>& unmatched, const CArray<int32_t>& ambiguous, int32_t limit);

// What a box says for a conversion that ended in kFailed: the command line's words
// ("FILE:LINE: what is wrong"). The plain mode's start with the dialog's failure text on a
// line of its own.
std::string FailedText(const ConversionEnd& end, bool keepEverything);

// The default the tolerance field shows.
std::string ToleranceText(double tolerance);

// The path a path field holds: its text without blanks around it, and without the double
// quotes around it that a path copied from Explorer has.
std::string PathFromField(const std::string& text);

// The output proposed for a sculpt: "NAME-uv.obj" beside it ("" for no sculpt).
std::string ProposedOutputPath(const std::string& sculptPath);
// The folder of a path, without its last separator ("" when it has none).
std::string FolderOf(const std::string& path);
// The file name of a path without its extension.
std::string StemOf(const std::string& path);
