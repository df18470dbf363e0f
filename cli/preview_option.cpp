#include "cli/preview_option.h"

#include "framework/file.h"
#include "preview/plain_preview_input.h"
#include "preview/preview_render.h"
#include "preview/preview_save.h"

#include <cstring>

namespace {

constexpr char kPreview[] = "--preview";
constexpr char kPreviewSize[] = "--preview-size";

// "NAME" or "NAME=...".
const char* Named(const char* arg, const char* name)
{
    const std::size_t length = std::strlen(name);
    if (std::strncmp(arg, name, length) != 0)
        return nullptr;
    return arg[length] == '\0' || arg[length] == '=' ? arg + length : nullptr;
}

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

bool ParseSize(const char* text, PreviewRequest& request)
{
    const char* end = text + std::strlen(text);
    const char* x = std::strpbrk(text, "xX");
    return x != nullptr && ParseSide(text, x, request.width)
        && ParseSide(x + 1, end, request.height);
}

} // namespace

const char kPreviewUsage[]
    = "\n"
      "Options:\n"
      "  --preview PICTURE.png         also write a picture of the result: the UV layout, and\n"
      "                                the model from the front and the back with the faces\n"
      "                                that found no UVs in red\n"
      "  --preview-size WIDTHxHEIGHT   its size in pixels (default 1536x512, each side 16 to "
      "8192)\n";

PreviewRequest::PreviewRequest()
    : width(kPreviewDefaultWidth)
    , height(kPreviewDefaultHeight)
{
}

bool IsPreviewOption(const char* arg)
{
    return Named(arg, kPreview) != nullptr || Named(arg, kPreviewSize) != nullptr;
}

bool TakePreviewOption(int argc, char** argv, int& i, PreviewRequest& request, std::string& error)
{
    const char* arg = argv[i];
    const bool size = Named(arg, kPreviewSize) != nullptr;
    const char* rest = Named(arg, size ? kPreviewSize : kPreview);
    const char* value = nullptr;
    if (*rest == '=')
        value = rest + 1;
    else if (i + 1 < argc)
        value = argv[++i];
    if (value == nullptr || *value == '\0') {
        error = std::string(size ? kPreviewSize : kPreview) + " needs a value";
        return false;
    }
    if (!size) {
        request.path = value;
        return true;
    }
    if (!ParseSize(value, request)) {
        error = std::string("--preview-size wants WIDTHxHEIGHT, each side 16 to 8192, not '")
            + value + "'";
        return false;
    }
    request.sizeGiven = true;
    return true;
}

bool CheckPreviewRequest(
    const PreviewRequest& request, const std::vector<std::string>& paths, std::string& error)
{
    if (request.sizeGiven && !request.Wanted()) {
        error = "--preview-size needs --preview";
        return false;
    }
    if (!request.Wanted())
        return true;
    // The picture written over an input or over the merged file would destroy it.
    const std::string picture = ComparablePath(request.path);
    for (const std::string& path : paths) {
        if (ComparablePath(path) == picture) {
            error = "--preview names " + path + ", one of the other files";
            return false;
        }
    }
    return true;
}

bool SavePlainPreview(const PreviewRequest& request, const CObjMesh& sculpt,
    const CObjMesh& uvSource, const CArray<int32_t>& partners)
{
    PreviewInput input;
    BuildPlainPreviewInput(sculpt, uvSource, partners, input);
    return SavePreviewPng(input, request.path, request.width, request.height);
}
