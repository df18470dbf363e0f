#include "framework/save_target.h"

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Linux gives up after this many links in one lookup (ELOOP); so do we.
constexpr int kMaxLinks = 40;

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A relative link text counts from the directory holding the link, which is what the
// link's own path up to its last slash names, however that directory was reached.
std::string LinkTargetPath(const std::string& link, const std::string& text)
{
    if (!text.empty() && text[0] == '/')
        return text;
    const auto slash = link.rfind('/');
    return slash == std::string::npos ? text : link.substr(0, slash + 1) + text;
}

bool ReadLink(const std::string& link, std::string& text)
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer);
    if (length < 0 || static_cast<size_t>(length) >= sizeof buffer)
        return false;
    text.assign(buffer, static_cast<size_t>(length));
    return true;
}

// Refused for anyone but the superuser when the owner changes, and for a group the
// caller is not in; both are expected outcomes here.
bool Chown(const std::string& path, uid_t owner, gid_t group)
{
    return ::chown(path.c_str(), owner, group) == 0;
}

} // namespace

SaveTarget AfxFindSaveTarget(const std::string& path)
{
    // The system's own view first: what a writer opening the path reaches. It also
    // follows the links of /proc (behind /dev/stdout), whose texts are no paths.
    struct stat reached { };
    const bool exists = ::stat(path.c_str(), &reached) == 0;
    if (!exists && errno != ENOENT)
        return { SaveTarget::kUnusable, path };
    if (exists && S_ISDIR(reached.st_mode))
        return { SaveTarget::kUnusable, path };
    if (exists && !S_ISREG(reached.st_mode))
        return { SaveTarget::kInPlace, path };

    std::string current = path;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat info { };
        if (::lstat(current.c_str(), &info) != 0) {
            if (errno == ENOENT && !exists)
                return { SaveTarget::kMissing, current };
            return { SaveTarget::kUnusable, path };
        }
        if (!S_ISLNK(info.st_mode)) {
            // A chain that ends elsewhere than the system's lookup (a file renamed
            // meanwhile, a /proc link to a deleted file) is written where it stands.
            if (exists && SameFile(info, reached))
                return { SaveTarget::kPlainFile, current };
            return { SaveTarget::kInPlace, path };
        }
        std::string text;
        if (!ReadLink(current, text))
            return { SaveTarget::kUnusable, path };
        current = LinkTargetPath(current, text);
    }
    return { SaveTarget::kUnusable, path };
}

void AfxKeepFileAttributes(const std::string& target, const std::string& beside)
{
    struct stat info { };
    if (::stat(target.c_str(), &info) != 0)
        return;
    // Owner and group go first, since a change of owner clears the set-id bits. Those
    // bits are kept only when the owner is: a set-id file of ours that was someone
    // else's would hand out our rights.
    const bool ownerKept = Chown(beside, info.st_uid, info.st_gid);
    if (!ownerKept)
        Chown(beside, static_cast<uid_t>(-1), info.st_gid);
    ::chmod(beside.c_str(), info.st_mode & (ownerKept ? 07777 : 0777));
}
