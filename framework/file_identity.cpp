#include "framework/file_identity.h"

#include "framework/file.h"
#include "framework/save_target.h"

#include <vector>

namespace {

#ifdef _WIN32
constexpr bool kFullPathIsNormal = true;
bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}
#else
constexpr bool kFullPathIsNormal = false;
bool IsSeparator(char c)
{
    return c == '/';
}
#endif

// The full path with "." and ".." segments and doubled separators taken out, so that
// "./out.obj" and "out.obj" compare equal (the Windows form comes out that way already).
std::string ComparablePath(const std::string& path)
{
    const std::string full = AfxFullPath(path);
    if (kFullPathIsNormal)
        return full;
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
}

// Where a path leads: the file there, or for a file still to be created the folder it
// would be created in and its name there.
struct Place {
    bool known = false;
    FileIdentity identity;
    // Empty for a file that exists.
    std::string name;
};

Place PlaceOf(const std::string& path)
{
    Place place;
    if (AfxFileIdentity(path, place.identity)) {
        place.known = true;
        return place;
    }
    // A save creates the file at the end of a chain of dangling links.
    const SaveTarget target = AfxFindSaveTarget(path);
    if (target.kind != SaveTarget::kMissing)
        return place;
    const std::string full = AfxFullPath(target.path);
    std::size_t slash = full.size();
    while (slash > 0 && !IsSeparator(full[slash - 1]))
        --slash;
    if (slash == 0 || slash == full.size())
        return place;
    // The separator stays where it is the root's own ("/", "C:\").
    std::string folder = full.substr(0, slash - 1);
    if (folder.empty() || folder.back() == ':')
        folder += full[slash - 1];
    if (!AfxFileIdentity(folder, place.identity))
        return place;
    place.known = true;
    place.name = full.substr(slash);
    return place;
}

} // namespace

bool AfxSameFile(const std::string& a, const std::string& b)
{
    const Place first = PlaceOf(a);
    const Place second = PlaceOf(b);
    if (first.known && second.known)
        return first.identity == second.identity && first.name.empty() == second.name.empty()
            && AfxSameName(first.name, second.name);
    return AfxSameName(ComparablePath(a), ComparablePath(b));
}

bool AfxIsStandardOutput(const std::string& path)
{
    FileIdentity out;
    FileIdentity named;
    return AfxStandardOutputIdentity(out) && AfxFileIdentity(path, named) && out == named;
}

bool CFile::IsFile(const std::string& path) const
{
    FileIdentity open;
    FileIdentity named;
    return GetIdentity(open) && AfxFileIdentity(path, named) && open == named;
}
