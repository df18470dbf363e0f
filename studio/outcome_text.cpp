#include "studio/outcome_text.h"

#include <cstdio>
#include <cstring>

namespace {

std::string Plural(int32_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

std::string SummaryLine(const ConversionCounts& counts)
{
    std::string line = Plural(counts.faces, "face", "faces") + ": " + std::to_string(counts.matched)
        + " took UVs, " + std::to_string(counts.unmatched) + " did not";
    if (counts.ambiguous > 0)
        line += " (" + std::to_string(counts.ambiguous) + " of them ambiguous)";
    else
        line += ", none ambiguous";
    return line + ".";
}

const char* StageText(ConversionStage stage)
{
    switch (stage) {
    case ConversionStage::kReadSculpt:
        return "Reading the sculpt\u2026";
    case ConversionStage::kReadUv:
        return "Reading the UV file\u2026";
    case ConversionStage::kMatch:
        return "Matching the faces\u2026";
    case ConversionStage::kWrite:
        return "Writing the output\u2026";
    }
    return "";
}

std::vector<std::string> FaceListLines(
    const CArray<int32_t>& unmatched, const CArray<int32_t>& ambiguous, int32_t limit)
{
    const int32_t count = unmatched.GetCount();
    const int32_t shown = count < limit ? count : limit;
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(shown) + 1);
    const int32_t* face = unmatched.GetData();
    const int32_t* marked = ambiguous.GetData();
    const int32_t* markedEnd = marked + ambiguous.GetCount();
    for (int32_t i = 0; i < shown; ++i) {
        // Both lists ascend, so one walk over each settles every mark.
        while (marked != markedEnd && *marked < face[i])
            ++marked;
        std::string line = std::to_string(static_cast<int64_t>(face[i]) + 1);
        if (marked != markedEnd && *marked == face[i])
            line += " (ambiguous)";
        lines.push_back(std::move(line));
    }
    if (count > shown)
        lines.push_back("and " + std::to_string(count - shown) + " more");
    return lines;
}

std::string ToleranceText(double tolerance)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", tolerance);
    return text;
}
