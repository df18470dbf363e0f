#include "framework/file.h"

#include "framework/file_identity.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The last close of a file without a name gives its space back, which for half a gigabyte
// takes a fifth of a second: nobody waits for that, so it runs on a thread of its own.
void CloseLater(int fd) noexcept
{
    try {
        std::thread([fd] { ::close(fd); }).detach();
    } catch (...) {
        ::close(fd);
    }
}

CFileException::Cause CauseOf(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return CFileException::fileNotFound;
    case ENAMETOOLONG:
        return CFileException::badPath;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return CFileException::accessDenied;
    case EEXIST:
        return CFileException::alreadyExists;
    case EBUSY:
    case ETXTBSY:
        return CFileException::sharingViolation;
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return CFileException::diskFull;
    default:
        return CFileException::generic;
    }
}

int Fd(intptr_t handle)
{
    return static_cast<int>(handle);
}

FileIdentity IdentityOf(const struct stat& info)
{
    return { static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino) };
}

} // namespace

CFile::~CFile()
{
    Abort();
}

bool CFile::Open(const std::string& path, OpenMode mode, CFileException::Cause* pCause)
{
    Abort();
    // Close-on-exec keeps the descriptor out of programs this process may start by exec.
    int flags = O_CLOEXEC;
    switch (mode) {
    case modeRead:
        // Non-blocking so that a FIFO is refused instead of waiting for a writer.
        flags |= O_RDONLY | O_NONBLOCK;
        break;
    case modeCreate:
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
        break;
    case modeCreateNew:
        flags |= O_WRONLY | O_CREAT | O_EXCL;
        break;
    case modeWriteExisting:
        // Non-blocking so that a FIFO without a reader is refused instead of waiting for
        // one; regular files ignore the flag.
        flags |= O_WRONLY | O_NONBLOCK;
        break;
    case modeWriteInPlace:
        flags |= O_WRONLY;
        break;
    }
    // The mode bits matter only when a file is created, and the process umask takes its bits away:
    // 0666 under umask 022 gives 0644.
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        if (pCause != nullptr)
            *pCause = CauseOf(errno);
        return false;
    }
    if (mode == modeRead || mode == modeWriteInPlace) {
        struct stat info { };
        // Reading demands a regular file and writing in place demands anything else. A folder
        // opened for reading gives false != true and is refused; a pipe written in place gives
        // false != false and passes.
        if (::fstat(fd, &info) != 0 || S_ISREG(info.st_mode) != (mode == modeRead)) {
            ::close(fd);
            if (pCause != nullptr)
                *pCause = CFileException::accessDenied;
            return false;
        }
        // The flag was needed only while opening; later reads are to behave as plain blocking
        // ones.
        if (mode == modeRead)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    // Set only after the checks, so a refused open leaves the object closed.
    m_hFile = fd;
    m_strFilePath = AfxFullPath(path);
    return true;
}

bool CFile::GetIdentity(FileIdentity& identity) const
{
    struct stat info { };
    if (!IsOpen() || ::fstat(Fd(m_hFile), &info) != 0)
        return false;
    identity = IdentityOf(info);
    return true;
}

bool AfxFileIdentity(const std::string& path, FileIdentity& identity)
{
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0)
        return false;
    identity = IdentityOf(info);
    return true;
}

bool AfxStandardOutputIdentity(FileIdentity& identity)
{
    // A terminal or /dev/null keeps nothing.
    struct stat info { };
    if (::fstat(STDOUT_FILENO, &info) != 0 || S_ISCHR(info.st_mode))
        return false;
    identity = IdentityOf(info);
    return true;
}

uint64_t CFile::GetLength() const
{
    struct stat info { };
    if (::fstat(Fd(m_hFile), &info) != 0)
        ThrowLastError();
    // On a CFile that is not open the descriptor is -1, so fstat fails and the call above raises
    // instead of returning a length.
    return static_cast<uint64_t>(info.st_size);
}

namespace {

// The kernel hands out at most about 2 GiB per call, so one request of ours may take
// several system calls; it still stops early only at end of file. False, with errno set,
// when a call fails.
template <class ReadSome>
bool ReadWhole(void* buffer, uint32_t count, uint32_t& done, ReadSome readSome)
{
    auto* out = static_cast<char*>(buffer);
    done = 0;
    while (done < count) {
        // The third argument is how much has arrived so far, which ReadAt needs to move its
        // offset. A request for 3,000,000,000 bytes on Linux may get 2,147,479,552 first; the next
        // turn asks for the remaining 852,520,448 at that distance.
        const ssize_t got = readSome(out + done, count - done, done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            break;
        done += static_cast<uint32_t>(got);
    }
    return true;
}

} // namespace

uint32_t CFile::Read(void* buffer, uint32_t count)
{
    uint32_t done = 0;
    if (!ReadWhole(buffer, count, done,
            [&](char* to, uint32_t size, uint32_t) { return ::read(Fd(m_hFile), to, size); }))
        ThrowLastError();
    return done;
}

uint32_t CFile::ReadAt(void* buffer, uint32_t count, uint64_t offset) const
{
    uint32_t done = 0;
    // pread leaves the shared file position alone, which is what lets several threads read through
    // one descriptor. The sum is formed in 64 bits, so offsets past 4 GiB do not wrap.
    if (!ReadWhole(buffer, count, done, [&](char* to, uint32_t size, uint32_t at) {
            return ::pread(Fd(m_hFile), to, size, static_cast<off_t>(offset + at));
        }))
        ThrowLastError();
    return done;
}

void CFile::SeekToBegin()
{
    if (::lseek(Fd(m_hFile), 0, SEEK_SET) != 0)
        ThrowLastError();
}

void CFile::Write(const void* buffer, uint32_t count)
{
    const auto* in = static_cast<const char*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        // A write may take only part of the data, so the loop goes on from the first byte not yet
        // taken.
        const ssize_t put = ::write(Fd(m_hFile), in + done, count - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            ThrowLastError();
        }
        // No progress and no error would otherwise repeat this loop forever.
        if (put == 0)
            AfxThrowFileException(CFileException::diskFull, m_strFilePath);
        done += static_cast<uint32_t>(put);
    }
}

void CFile::Flush()
{
    // Devices and pipes cannot be synced; that is no write failure.
    if (::fsync(Fd(m_hFile)) != 0 && errno != EINVAL && errno != EROFS)
        ThrowLastError();
}

void CFile::StartWriteBack(uint64_t offset, uint64_t count) noexcept
{
#if defined(__linux__)
    // Fails harmlessly (and is ignored) on pipes and devices.
    (void)::sync_file_range(
        Fd(m_hFile), static_cast<off_t>(offset), static_cast<off_t>(count), SYNC_FILE_RANGE_WRITE);
#else
    (void)offset;
    (void)count;
#endif
}

void CFile::Close()
{
    if (!IsOpen())
        return;
    const int fd = Fd(m_hFile);
    // Forgotten before the close, because Close may raise and the destructor would then close the
    // same number again, by which time another thread may have been given it for its own file.
    m_hFile = kNoFile;
    if (::close(fd) != 0 && errno != EINTR)
        AfxThrowFileException(CauseOf(errno), std::string());
}

void CFile::Abort() noexcept
{
    if (IsOpen())
        ::close(Fd(m_hFile));
    m_hFile = kNoFile;
}

void CFile::AbortAndRemove(const std::string& path) noexcept
{
    (void)::unlink(path.c_str());
    if (!IsOpen())
        return;
    const int fd = Fd(m_hFile);
    m_hFile = kNoFile;
    CloseLater(fd);
}

void CFile::ThrowLastError() const
{
    // errno must still be that of the failed call, so nothing that can change it may run between
    // that call and this one.
    AfxThrowFileException(CauseOf(errno), m_strFilePath);
}

bool AfxSameName(const std::string& a, const std::string& b)
{
    return a == b;
}

std::string AfxFullPath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr)
        return path;
    // With the current folder "/tmp", "out.obj" becomes "/tmp/out.obj"; the test below avoids a
    // doubled slash when the folder is the root. Segments such as ".." stay in the result.
    std::string full(cwd);
    if (full.back() != '/')
        full += '/';
    return full + path;
}

bool AfxReplaceFile(const std::string& from, const std::string& to)
{
    // Held open across the rename, the replaced file's space is given back at its close
    // (below) instead of inside the rename.
    const int replaced = ::open(to.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    const bool renamed = std::rename(from.c_str(), to.c_str()) == 0;
    if (replaced >= 0)
        CloseLater(replaced);
    return renamed;
}

bool AfxRemoveFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}
