#include "support/fault_support.h"

#include "framework/file.h"

#include <algorithm>
#include <filesystem>

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

std::vector<std::string> DirEntries(const std::string& dir)
{
    std::vector<std::string> names;
    std::error_code error;
    // Stepping without exceptions: a listing that fails shows as a wrong list.
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

namespace {
std::size_t g_largest = 0;

bool Record(std::size_t bytes)
{
    g_largest = std::max(g_largest, bytes);
    return false;
}

#ifndef _WIN32
// The file system's immutable flag: no writes, no renames over it, no new entries in a
// directory, whoever asks. Not every file system has it.
bool SetImmutable(const std::string& path, bool on)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}
#endif
} // namespace

RecordAllocations::RecordAllocations()
{
    g_largest = 0;
    AfxSetAllocFailureHook(&Record);
}

RecordAllocations::~RecordAllocations()
{
    AfxSetAllocFailureHook(nullptr);
}

std::size_t RecordAllocations::Largest() const
{
    return g_largest;
}

ReadOnlyHold::ReadOnlyHold(std::string path)
    : m_path(std::move(path))
{
    std::error_code error;
    const bool isDir = fs::is_directory(m_path, error);
    // A directory stays searchable, so that what is in it can still be read.
    fs::permissions(m_path,
        isDir ? fs::perms::owner_read | fs::perms::owner_exec : fs::perms::owner_read,
        fs::perm_options::replace, error);
    if (error)
        return;
#ifndef _WIN32
    if (::geteuid() == 0)
        m_immutable = SetImmutable(m_path, true);
#endif
    // Whatever was set, only a refused write counts: the superuser, Wine run by the
    // superuser, and Windows for a directory's read-only attribute all pass over it.
    CFile probe;
    const std::string probePath = isDir ? m_path + "/hold-probe" : m_path;
    if (probe.Open(probePath, isDir ? CFile::modeCreateNew : CFile::modeWriteExisting)) {
        probe.Abort();
        if (isDir)
            AfxRemoveFile(probePath);
        return;
    }
    m_held = true;
}

ReadOnlyHold::~ReadOnlyHold()
{
#ifndef _WIN32
    if (m_immutable)
        SetImmutable(m_path, false);
#endif
    std::error_code ignored;
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
}

#ifndef _WIN32
FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    ::getrlimit(RLIMIT_FSIZE, &m_saved);
    // The limit's signal would end the process; the write's EFBIG is what is tested.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = m_saved;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &m_saved);
    std::signal(SIGXFSZ, m_oldHandler);
}

int RunUnprivileged(const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        if (::geteuid() == 0
            && (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0
                || ::setresuid(kNobody, kNobody, kNobody) != 0))
            ::_exit(255);
        int result = 255;
        try {
            result = body();
        } catch (...) {
            result = 254;
        }
        ::_exit(result);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}
#endif
