#include "cli/preview_option.h"

#include "framework/file.h"
#include "preview/plain_preview_input.h"
#include "preview/preserve_preview_input.h"
#include "preview/preview_render.h"
#include "preview/preview_save.h"

#include <cstring>

namespace {

// A side in pixels: decimal digits only, within the limits.
bool ParseSide(const char* p, const char* end, int32_t& side)
{
    if (p == end)
        return false;
    int32_t value = 0;
    for (; p != end; ++p) {
        if (*p < '0' || *p > '9' || value > kPreviewMaxSide)
            return false;
        value = value * 10 + (*p - '0');
    }
    if (value < kPreviewMinSide || value > kPreviewMaxSide)
        return false;
    side = value;
    return true;
}

// The full path with "." and ".." segments and doubled separators taken out, so that
// "./out.obj" and "out.obj" compare equal (the Windows form comes out that way already,
// and compares without case).
std::string ComparablePath(const std::string& path)
{
    const std::string full = AfxFullPath(path);
#ifdef _WIN32
    std::string folded = full;
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
#else
    std::vector<std::string> segments;
    std::size_t from = 0;
    while (from <= full.size()) {
        std::size_t to = full.find('/', from);
        if (to == std::string::npos)
            to = full.size();
        const std::string segment = full.substr(from, to - from);
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        from = to + 1;
    }
    std::string normal;
    for (const std::string& segment : segments)
        normal += "/" + segment;
    return normal;
#endif
}

} // namespace

bool ParsePreviewSize(const std::string& text, int32_t& width, int32_t& height)
{
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos)
        return false;
    const char* p = text.c_str();
    return ParseSide(p, p + x, width) && ParseSide(p + x + 1, p + text.size(), height);
}

bool PreviewPathFree(const std::string& picture, const std::vector<std::string>& paths)
{
    const std::string full = ComparablePath(picture);
    for (const std::string& path : paths) {
        if (ComparablePath(path) == full)
            return false;
    }
    return true;
}

bool SavePlainPreview(const std::string& path, int32_t width, int32_t height,
    const CObjMesh& sculpt, const CObjMesh& uvSource, const CArray<int32_t>& partners)
{
    PreviewInput input;
    BuildPlainPreviewInput(sculpt, uvSource, partners, input);
    return SavePreviewPng(input, path, width, height);
}

bool SavePreservePreview(const std::string& path, int32_t width, int32_t height,
    const CPolyMesh& sculpt, const CPolyMesh& uv, const CPolyMatch& match)
{
    PreviewInput input;
    BuildPreservePreviewInput(sculpt, uv, match, input);
    return SavePreviewPng(input, path, width, height);
}
