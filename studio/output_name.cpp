/*
 * Splits paths purely as text, without touching the disk: the file name starts after the last
 * backslash, slash or colon, and the other functions build on that point.
 */
#include "studio/output_name.h"

namespace {

std::size_t NameStart(const std::string& path)
{
    const auto slash = path.find_last_of("\\/:");
    return slash == std::string::npos ? 0 : slash + 1;
}

} // namespace

std::string ProposedOutputPath(const std::string& sculptPath)
{
    if (sculptPath.empty())
        return {};
    // "C:\art\head.obj" gives "C:\art\head-uv.obj".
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
    // Only the last extension goes, and a name such as ".obj" stays whole.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}
