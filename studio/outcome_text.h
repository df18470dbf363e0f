// The texts the window makes from what the user typed and what a conversion ended with.
// Portable, so that they are checked natively. A failure's text is the conversion's own
// (FailureText, conversion/failure_text.h).
#pragma once

#include "common/conversion_control.h"
#include "conversion/conversion.h"
#include "framework/array.h"

#include <cstdint>
#include <string>
#include <vector>

// How many faces the list shows before it says how many more there are.
inline constexpr int32_t kFaceListLimit = 10000;

// How the user's locale writes the digits of a whole number: the separator between groups
// and the sizes of the groups from the right in the system's form, digits and semicolons
// ("3;0": threes throughout; "3;2;0": three, then twos; "3": one group of three, the rest
// unbroken). An empty separator, or sizes that hold no group, group nothing.
struct DigitGrouping {
    std::string separator;
    std::string sizes = "3;0";
};

// `value` with its digits grouped, a minus sign in front when below zero.
std::string GroupedNumber(int64_t value, const DigitGrouping& grouping);

// "419 faces: 417 took UVs, 2 did not (1 of them ambiguous).", each number grouped; with the
// mesh followed, "417 took UVs (207 by position, 0 under the transform, 210 through the mesh)".
std::string SummaryLine(const ConversionCounts& counts, const DigitGrouping& grouping = {});
// The summary of a run that wrote its output: "Wrote NAME. " and the summary line, NAME
// the output's file name without its folder.
std::string WrittenSummaryLine(
    const std::string& outputPath, const ConversionCounts& counts, const DigitGrouping& grouping);

// The stage in words, for beside the progress bar.
const char* StageText(ConversionStage stage);

// The lines of the list: the 1-based face numbers of `unmatched` (0-based, ascending),
// those also in `ambiguous` marked, the first `limit` of them and then "and N more".
std::vector<std::string> FaceListLines(
    const CArray<int32_t>& unmatched, const CArray<int32_t>& ambiguous, int32_t limit);

// The default the tolerance field shows (read back by ParseDistance, number/distance_text.h).
std::string ToleranceText(double tolerance);
