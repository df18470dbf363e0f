/*
 * Turns counts, stages, face numbers and the tolerance into the text the window shows. The summary
 * lines pass each count through GroupedNumber, which writes the digits in the user's grouping; the
 * face list and the tolerance are left ungrouped. Nothing here keeps state between calls.
 */
#include "studio/outcome_text.h"

#include <cstdio>
#include <cstring>

namespace {

std::string Plural(int32_t count, const char* one, const char* many, const DigitGrouping& grouping)
{
    // Only a count of exactly 1 takes the singular, so 0 reads "0 faces".
    return GroupedNumber(count, grouping) + " " + (count == 1 ? one : many);
}

// The group sizes of `sizes` from the right, up to a 0, which repeats the size before it
// (`repeatLast`); without one the digits beyond the last group go unbroken.
std::vector<int> GroupSizes(const std::string& sizes, bool& repeatLast)
{
    std::vector<int> groups;
    repeatLast = false;
    int size = 0;
    bool digits = false;
    // The added semicolon closes the last number, so one branch stores every size, the final one
    // included.
    for (const char c : sizes + ";") {
        if (c >= '0' && c <= '9') {
            size = size * 10 + (c - '0');
            // Capped at each digit, so that a long run of digits cannot overflow: "12" becomes 9.
            if (size > 9)
                size = 9;
            digits = true;
        } else if (c == ';') {
            if (digits) {
                // A 0 after at least one size asks for repetition; a 0 in front leaves the list
                // empty, which means no grouping. Either way the reading ends at the 0.
                if (size == 0)
                    repeatLast = !groups.empty();
                else
                    groups.push_back(size);
            }
            if (size == 0 && digits)
                break;
            size = 0;
            digits = false;
        }
    }
    return groups;
}

} // namespace

// With "," and "3;0", 1234567 is taken from the right as "765,432,1" and turned round to
// "1,234,567". With "3;2;0", 12345678 becomes "1,23,45,678"; with "3", 1234567 becomes "1234,567".
std::string GroupedNumber(int64_t value, const DigitGrouping& grouping)
{
    const bool negative = value < 0;
    // Through the unsigned value, which also holds the most negative one.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits;
    // The test comes after the first digit, so that 0 gives "0" and not an empty string.
    do {
        digits.push_back(static_cast<char>('0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    bool repeatLast = false;
    const std::vector<int> groups
        = grouping.separator.empty() ? std::vector<int>() : GroupSizes(grouping.sizes, repeatLast);
    // Built from the right, reversed at the end; the separator is reversed in advance.
    const std::string separator(grouping.separator.rbegin(), grouping.separator.rend());
    std::string text;
    std::size_t taken = 0;
    std::size_t group = 0;
    while (!groups.empty()) {
        const auto size = static_cast<std::size_t>(groups[group]);
        // Stops when the remaining digits just fill the group as well, so 123 gets no separator in
        // front.
        if (digits.size() - taken <= size)
            break;
        text.append(digits, taken, size);
        text += separator;
        taken += size;
        // Moves on to the next size, or stays on the last one while it repeats; otherwise the
        // digits that are left follow unbroken.
        if (group + 1 < groups.size())
            ++group;
        else if (!repeatLast)
            break;
    }
    text.append(digits, taken, std::string::npos);
    if (negative)
        text.push_back('-');
    return std::string(text.rbegin(), text.rend());
}

std::string SummaryLine(const ConversionCounts& counts, const DigitGrouping& grouping)
{
    std::string line = Plural(counts.faces, "face", "faces", grouping) + ": "
        + GroupedNumber(counts.matched, grouping) + " took UVs";
    // With the mesh followed, how they were found: the user sees what the walk added.
    if (counts.followed)
        line += " (" + GroupedNumber(counts.byPosition, grouping) + " by position, "
            + GroupedNumber(counts.byTransform, grouping) + " under the transform, "
            + GroupedNumber(counts.byMesh, grouping) + " through the mesh)";
    line += ", " + GroupedNumber(counts.unmatched, grouping) + " did not";
    if (counts.ambiguous > 0)
        line += " (" + GroupedNumber(counts.ambiguous, grouping) + " of them ambiguous)";
    else
        line += ", none ambiguous";
    return line + ".";
}

std::string WrittenSummaryLine(
    const std::string& outputPath, const ConversionCounts& counts, const DigitGrouping& grouping)
{
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
    // the name.
    const std::string name = outputPath.substr(outputPath.find_last_of("\\/:") + 1);
    return "Wrote " + name + ". " + SummaryLine(counts, grouping);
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
    // Reached only by a value outside the cases above; the caller still gets a valid, empty
    // string.
    return "";
}

// The faces 4 and 9, with 9 also ambiguous, give "5" and "10 (ambiguous)". Both arrays must
// ascend, since the walk over `ambiguous` never goes back.
std::vector<std::string> FaceListLines(
    const CArray<int32_t>& unmatched, const CArray<int32_t>& ambiguous, int32_t limit)
{
    const int32_t count = unmatched.GetCount();
    const int32_t shown = count < limit ? count : limit;
    std::vector<std::string> lines;
    // One more than the faces shown, for the closing "and N more" line.
    lines.reserve(static_cast<std::size_t>(shown) + 1);
    const int32_t* face = unmatched.GetData();
    const int32_t* marked = ambiguous.GetData();
    const int32_t* markedEnd = marked + ambiguous.GetCount();
    for (int32_t i = 0; i < shown; ++i) {
        // Both lists ascend, so one walk over each settles every mark.
        while (marked != markedEnd && *marked < face[i])
            ++marked;
        // Widened before the 1 is added, so the largest int32_t does not overflow.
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
    // %g drops trailing zeros and keeps six significant digits: 0.0001 shows as "0.0001", 0.00001
    // as "1e-05".
    std::snprintf(text, sizeof text, "%g", tolerance);
    return text;
}
