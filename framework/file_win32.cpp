#include "framework/file.h"

#include "framework/file_identity.h"
#include "framework/narrow_text.h"
#include "framework/win32_path.h"
#include "framework/win32_text.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

CFileException::Cause CauseOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return CFileException::fileNotFound;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
        return CFileException::badPath;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        return CFileException::accessDenied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return CFileException::sharingViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return CFileException::diskFull;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return CFileException::alreadyExists;
    case ERROR_HANDLE_EOF:
        return CFileException::endOfFile;
    default:
        return CFileException::generic;
    }
}

HANDLE Handle(intptr_t file)
{
    return reinterpret_cast<HANDLE>(file);
}

bool IdentityOf(HANDLE file, FileIdentity& identity)
{
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(file, &info))
        return false;
    // The index comes in two 32-bit halves; the high one is widened before the shift, so that high
    // 1 and low 5 give 0x100000005.
    identity = { info.dwVolumeSerialNumber,
        (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow };
    return true;
}

} // namespace

CFile::~CFile()
{
    Abort();
}

bool CFile::Open(const std::string& path, OpenMode mode, CFileException::Cause* pCause)
{
    Abort();
    DWORD access = GENERIC_WRITE;
    DWORD disposition = CREATE_ALWAYS;
    if (mode == modeRead) {
        access = GENERIC_READ;
        disposition = OPEN_EXISTING;
    } else if (mode == modeCreateNew) {
        disposition = CREATE_NEW;
    } else if (mode == modeWriteExisting || mode == modeWriteInPlace) {
        disposition = OPEN_EXISTING;
    }
    // Share mode 0: no other opener may read or write while we hold the file. Devices
    // such as the console are everyone's at once. A new file (the one a save writes beside
    // its target) may be removed while open, so that Ctrl+C removes it before the process
    // ends (framework/interrupt_cleanup.h).
    const DWORD share = mode == modeWriteInPlace ? FILE_SHARE_READ | FILE_SHARE_WRITE
        : mode == modeCreateNew                  ? FILE_SHARE_DELETE
                                                 : 0;
    const std::wstring systemPath = AfxSystemPath(path);
    if (systemPath.empty() && !path.empty()) {
        // Not text of any name (the UTF-8 of an unpaired surrogate): no file to open.
        if (pCause != nullptr)
            *pCause = CFileException::badPath;
        return false;
    }
    HANDLE file = ::CreateFileW(
        systemPath.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (pCause != nullptr)
            *pCause = CauseOf(::GetLastError());
        return false;
    }
    if (mode == modeWriteInPlace && ::GetFileType(file) == FILE_TYPE_DISK) {
        ::CloseHandle(file);
        if (pCause != nullptr)
            *pCause = CFileException::accessDenied;
        return false;
    }
    m_hFile = reinterpret_cast<intptr_t>(file);
    m_strFilePath = AfxFullPath(path);
    return true;
}

bool CFile::GetIdentity(FileIdentity& identity) const
{
    return IsOpen() && IdentityOf(Handle(m_hFile), identity);
}

bool AfxFileIdentity(const std::string& path, FileIdentity& identity)
{
    // No access asked for: such a handle passes any other opener's share mode, so that a
    // file held exclusively can still be told. Folders open too.
    const std::wstring systemPath = AfxSystemPath(path);
    if (systemPath.empty())
        return false;
    HANDLE named = ::CreateFileW(systemPath.c_str(), 0,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE)
        return false;
    const bool known = IdentityOf(named, identity);
    ::CloseHandle(named);
    return known;
}

bool AfxStandardOutputIdentity(FileIdentity& identity)
{
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    // A process without a standard output gets a null handle. Consoles and pipes are not of the
    // disk type, so they give false here.
    return out != nullptr && out != INVALID_HANDLE_VALUE && ::GetFileType(out) == FILE_TYPE_DISK
        && IdentityOf(out, identity);
}

uint64_t CFile::GetLength() const
{
    LARGE_INTEGER size {};
    if (!::GetFileSizeEx(Handle(m_hFile), &size))
        ThrowLastError();
    return static_cast<uint64_t>(size.QuadPart);
}

uint32_t CFile::Read(void* buffer, uint32_t count)
{
    DWORD got = 0;
    if (!::ReadFile(Handle(m_hFile), buffer, count, &got, nullptr))
        ThrowLastError();
    // At the end of the file ReadFile succeeds with a count of 0, so that case comes back as a
    // short read and not as a failure.
    return got;
}

uint32_t CFile::ReadAt(void* buffer, uint32_t count, uint64_t offset) const
{
    // With an offset given, a handle opened for plain reads still reads from there; the
    // system serialises requests on one handle.
    OVERLAPPED at {};
    // The 64-bit offset is passed in two halves: 5 GiB, 0x140000000, gives Offset 0x40000000 and
    // OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!::ReadFile(Handle(m_hFile), buffer, count, &got, &at)) {
        // With an offset given, a read starting at or past the end fails with this error instead
        // of succeeding with 0 bytes; returning 0 makes ReadAt agree with Read.
        if (::GetLastError() == ERROR_HANDLE_EOF)
            return 0;
        ThrowLastError();
    }
    return got;
}

void CFile::SeekToBegin()
{
    LARGE_INTEGER zero {};
    if (!::SetFilePointerEx(Handle(m_hFile), zero, nullptr, FILE_BEGIN))
        ThrowLastError();
}

void CFile::Write(const void* buffer, uint32_t count)
{
    DWORD put = 0;
    if (!::WriteFile(Handle(m_hFile), buffer, count, &put, nullptr))
        ThrowLastError();
    // The call succeeded here, so the last error says nothing about the shortfall and the cause is
    // named directly.
    if (put != count)
        AfxThrowFileException(CFileException::diskFull, m_strFilePath);
}

void CFile::StartWriteBack(uint64_t, uint64_t) noexcept
{
}

void CFile::Flush()
{
    // Devices and pipes hold nothing to flush, and some refuse being asked.
    if (::GetFileType(Handle(m_hFile)) != FILE_TYPE_DISK)
        return;
    if (!::FlushFileBuffers(Handle(m_hFile)))
        ThrowLastError();
}

void CFile::Close()
{
    if (!IsOpen())
        return;
    HANDLE file = Handle(m_hFile);
    // Forgotten before the close, so that the destructor does not close the handle a second time
    // when this raises.
    m_hFile = kNoFile;
    if (!::CloseHandle(file))
        AfxThrowFileException(CauseOf(::GetLastError()), std::string());
}

void CFile::Abort() noexcept
{
    if (IsOpen())
        ::CloseHandle(Handle(m_hFile));
    m_hFile = kNoFile;
}

void CFile::AbortAndRemove(const std::string& path) noexcept
{
    // An open file cannot be removed here.
    Abort();
    AfxRemoveFile(path);
}

void CFile::ThrowLastError() const
{
    // The last error belongs to the thread and later system calls may overwrite it, so this must
    // directly follow the failed call.
    AfxThrowFileException(CauseOf(::GetLastError()), m_strFilePath);
}

std::string AfxFullPath(const std::string& path)
{
    if (AfxGetNarrowText() == NarrowText::codePage) {
        char full[MAX_PATH];
        const DWORD length = ::GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
        if (length == 0 || length >= MAX_PATH)
            return path;
        return std::string(full, length);
    }
    std::wstring wide;
    if (path.empty() || !AfxToWide(path, wide))
        return path;
    const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return path;
    std::wstring full(size, L'\0');
    const DWORD written = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    if (written == 0 || written >= size)
        return path;
    full.resize(written);
    return AfxFromWide(full);
}

bool AfxSameName(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    std::wstring first;
    std::wstring second;
    if (!AfxToWide(a, first) || !AfxToWide(b, second))
        return false;
    // The comparison the file system itself makes between names (its upper-case table),
    // for every alphabet, not only for ASCII.
    return ::CompareStringOrdinal(first.data(), static_cast<int>(first.size()), second.data(),
               static_cast<int>(second.size()), TRUE)
        == CSTR_EQUAL;
}

bool AfxReplaceFile(const std::string& from, const std::string& to)
{
    // Copying is not allowed by these flags, so a move to another volume fails instead of turning
    // into a copy that could stop halfway. Write-through makes the call return only after the move
    // has reached the disk.
    return ::MoveFileExW(AfxSystemPath(from).c_str(), AfxSystemPath(to).c_str(),
               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
        != 0;
}

bool AfxRemoveFile(const std::string& path)
{
    return ::DeleteFileW(AfxSystemPath(path).c_str()) != 0;
}

std::wstring AfxSystemPath(const std::string& path)
{
    std::wstring wide;
    if (!AfxToWide(path, wide))
        return {};
    if (wide.rfind(L"\\\\?\\", 0) == 0 || wide.rfind(L"\\\\.\\", 0) == 0)
        return wide;
    // What counts is the length of the full path, a relative one's folder included.
    const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0 || size <= MAX_PATH)
        return wide;
    std::wstring full(size, L'\0');
    const DWORD written = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    if (written == 0 || written >= size)
        return wide;
    full.resize(written);
    // The long form is taken as it stands, without "." or ".." or '/': hence the full path.
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}
