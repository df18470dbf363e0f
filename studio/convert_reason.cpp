/*
 * Names the blank path fields, in a fixed order, in one sentence.
 */
#include "studio/convert_reason.h"

#include <vector>

namespace {

bool Blank(const std::string& text)
{
    // An empty text has no such character either, so it counts as blank too.
    return text.find_first_not_of(" \t") == std::string::npos;
}

} // namespace

std::string ConvertReason(
    const std::string& sculpt, const std::string& uv, const std::string& output)
{
    std::vector<const char*> missing;
    if (Blank(sculpt))
        missing.push_back("Sculpt OBJ");
    if (Blank(uv))
        missing.push_back("UV OBJ");
    if (Blank(output))
        missing.push_back("Output OBJ");
    if (missing.empty())
        return {};
    // Short enough to stand whole beside Convert at the window's least width.
    std::string text = "Fill in ";
    for (std::size_t i = 0; i < missing.size(); ++i) {
        // "and" stands before the last name only: three blanks give "Sculpt OBJ, UV OBJ and Output
        // OBJ".
        if (i > 0)
            text += i + 1 == missing.size() ? " and " : ", ";
        text += missing[i];
    }
    return text + " to convert.";
}
