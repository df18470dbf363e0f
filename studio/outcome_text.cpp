#include "studio/outcome_text.h"

#include "ui/failed_text.h"

#include <cstdio>
#include <cstring>

namespace {

// Shares of a conversion's time, from the benchmarks' stage timings: the two reads take
// most of it, the matching least.
constexpr double kStageWeights[] = { 0.35, 0.30, 0.10, 0.25 };

std::string Plural(int32_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::size_t NameStart(const std::string& path)
{
    const auto slash = path.find_last_of("\\/:");
    return slash == std::string::npos ? 0 : slash + 1;
}

} // namespace

std::string SummaryLine(const StudioCounts& counts)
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

std::string FailedText(const ConversionEnd& end, bool keepEverything)
{
    if (keepEverything || end.message.starts_with(kFailedText))
        return end.message;
    return std::string(kFailedText) + "\n" + end.message;
}

std::string ToleranceText(double tolerance)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", tolerance);
    return text;
}

std::string PathFromField(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    if (end - begin >= 2 && text[begin] == '"' && text[end - 1] == '"') {
        ++begin;
        --end;
    }
    return text.substr(begin, end - begin);
}

std::string ProposedOutputPath(const std::string& sculptPath)
{
    if (sculptPath.empty())
        return {};
    return sculptPath.substr(0, NameStart(sculptPath)) + StemOf(sculptPath) + "-uv.obj";
}

std::string FolderOf(const std::string& path)
{
    const std::size_t start = NameStart(path);
    if (start == 0)
        return {};
    // "C:\" and "\" keep their separator: without it they would name something else.
    if (start == 1 || (start == 3 && path[1] == ':'))
        return path.substr(0, start);
    return path.substr(0, start - 1);
}

std::string StemOf(const std::string& path)
{
    const std::string name = path.substr(NameStart(path));
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}
