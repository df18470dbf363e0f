#include "framework/save_target.h"

#include "framework/file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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

// The descriptor `path` names when it is an entry of this process's own descriptor
// folder (/proc/self/fd/N, and /dev/fd/N, which is that folder on Linux and a folder of
// its own elsewhere), however that folder was reached; -1 otherwise. Told by the folder's
// identity, not its spelling, so that /dev/stdout's link text and /proc/PID/fd/N count.
int OwnDescriptor(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size())
        return -1;
    const std::string name = path.substr(slash + 1);
    if (name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    struct stat folder { };
    if (::stat(path.substr(0, slash + 1).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        return -1;
    for (const char* own : { "/proc/self/fd/", "/dev/fd/" }) {
        struct stat info { };
        if (::stat(own, &info) == 0 && SameFile(info, folder))
            return std::atoi(name.c_str());
    }
    return -1;
}

} // namespace

SaveTarget AfxFindSaveTarget(const std::string& path)
{
    // A stream handed over open, named directly or through links (/dev/stdout is a link
    // to /proc/self/fd/1): written through its descriptor, before anything looks at what
    // the descriptor is open on.
    {
        std::string current = path;
        for (int hop = 0; hop <= kMaxLinks; ++hop) {
            if (const int descriptor = OwnDescriptor(current); descriptor >= 0) {
                SaveTarget target { SaveTarget::kHandedOver, path };
                target.descriptor = descriptor;
                return target;
            }
            struct stat info { };
            std::string text;
            if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)
                || !ReadLink(current, text))
                break;
            current = LinkTargetPath(current, text);
        }
    }

    // The system's own view first: what a writer opening the path reaches. It also
    // follows the links of /proc (behind /dev/stdout), whose texts are no paths.
    struct stat reached { };
    const bool exists = ::stat(path.c_str(), &reached) == 0;
    if (!exists && errno != ENOENT)
        return { SaveTarget::kUnusable, path };
    if (exists && S_ISDIR(reached.st_mode)) {
        errno = EISDIR;
        return { SaveTarget::kUnusable, path };
    }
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
        if (!ReadLink(current, text)) {
            if (errno == 0)
                errno = ENAMETOOLONG;
            return { SaveTarget::kUnusable, path };
        }
        current = LinkTargetPath(current, text);
    }
    errno = ELOOP;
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

bool AfxFolderExists(const std::string& folder)
{
    struct stat info { };
    if (::stat(folder.empty() ? "." : folder.c_str(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

std::string AfxSystemErrorText(int error)
{
    return error == 0 ? std::string() : std::string(std::strerror(error));
}

int AfxLastSystemError()
{
    return errno;
}

bool AfxOpenHandedOver(const SaveTarget& target, CFile& file)
{
    const int flags = ::fcntl(target.descriptor, F_GETFL);
    if (flags < 0)
        return false;
    if ((flags & O_ACCMODE) == O_RDONLY) {
        errno = EBADF;
        return false;
    }
    const int copy = ::fcntl(target.descriptor, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return false;
    file.Adopt(copy, AfxFullPath(target.path));
    return true;
}
