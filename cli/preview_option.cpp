/*
 * Turns the text of a picture size into two pixel counts, and draws a conversion's result into a
 * PNG of such a size by building the renderer's input first.
 */
#include "cli/preview_option.h"

#include "preview/preview_render.h"
#include "preview/preview_save.h"
#include "preview/result_preview_input.h"

#include <cstring>

namespace {

// A side in pixels: decimal digits only, within the limits.
bool ParseSide(const char* p, const char* end, int32_t& side)
{
    if (p == end)
        return false;
    int32_t value = 0;
    for (; p != end; ++p) {
        // Testing the value before it grows keeps it at most ten times the limit plus 9, however
        // many digits follow.
        if (*p < '0' || *p > '9' || value > kPreviewMaxSide)
            return false;
        value = value * 10 + (*p - '0');
    }
    if (value < kPreviewMinSide || value > kPreviewMaxSide)
        return false;
    side = value;
    return true;
}

} // namespace

bool ParsePreviewSize(const std::string& text, int32_t& width, int32_t& height)
{
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos)
        return false;
    const char* p = text.c_str();
    // A second "x", as in "1x2x3", falls into the height and fails there as a non-digit. Width may
    // already be set when the height fails.
    return ParseSide(p, p + x, width) && ParseSide(p + x + 1, p + text.size(), height);
}

bool SaveResultPreview(
    const CConversionResult& result, const std::string& path, int32_t width, int32_t height)
{
    PreviewInput input;
    BuildResultPreviewInput(result, input);
    return SavePreviewPng(input, path, width, height);
}
