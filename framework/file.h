// Binary file with the framework's semantics: opening fails quietly (false), everything
// after a successful open raises CFileException. Paths are 8-bit strings passed to the
// operating system unchanged. The destructor closes the file on every path, ignoring
// errors, since it may run during unwinding.
#pragma once

#include "framework/exceptions.h"

#include <cstdint>
#include <string>

struct FileIdentity;

class CFile {
public:
    enum OpenMode {
        modeRead, // existing regular file, no sharing with other openers
        modeCreate, // create or truncate, exclusive writing
        // Create a file that must not exist yet, exclusive writing; others may remove it
        // meanwhile (Windows: FILE_SHARE_DELETE), as an interruption does.
        modeCreateNew,
        modeWriteExisting, // existing file for writing, contents kept, exclusive
        // An existing device or pipe, written where it stands; waits for a pipe's reader
        // as any writer does. Refuses a plain file, which only a whole save may change.
        modeWriteInPlace,
    };

    CFile() = default;
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // `pCause`, when given, receives why the open failed.
    bool Open(const std::string& path, OpenMode mode, CFileException::Cause* pCause = nullptr);
    bool IsOpen() const { return m_hFile != kNoFile; }
    // Takes over `handle`, an open file of the system (a POSIX descriptor, a Windows
    // HANDLE) that this file then closes; failures name `path`.
    void Adopt(intptr_t handle, std::string path)
    {
        Abort();
        m_hFile = handle;
        m_strFilePath = std::move(path);
    }

    // The absolute path named in failure texts; Open sets it, callers writing beside a
    // target name the target instead.
    const std::string& GetFilePath() const { return m_strFilePath; }
    void SetFilePath(std::string path) { m_strFilePath = std::move(path); }

    uint64_t GetLength() const;
    // The open file's identity (framework/file_identity.h); false when not open or the
    // system does not tell.
    bool GetIdentity(FileIdentity& identity) const;
    // Whether `path` names the file this one has open, however it is spelled (another
    // case, a link, a short name); false when that cannot be told. Works where the file
    // is opened exclusively.
    bool IsFile(const std::string& path) const;
    // One request for `count` bytes; returns how many arrived (fewer only at end of file).
    uint32_t Read(void* buffer, uint32_t count);
    // The same from byte `offset` on, for several threads reading one file at once; where
    // a Read goes on afterwards is not defined.
    uint32_t ReadAt(void* buffer, uint32_t count, uint64_t offset) const;
    // Back to the first byte, for another pass over the file.
    void SeekToBegin();
    // Writes all bytes or raises; a device that takes fewer raises the disk-full failure.
    void Write(const void* buffer, uint32_t count);
    // Forces the written data to the storage device.
    void Flush();
    // Asks for [offset, offset + count) to be on its way to the storage device, without
    // waiting for it, so that a Flush at the end finds little left to write. Only a hint:
    // nothing is reported, and where the system has no such request it does nothing.
    void StartWriteBack(uint64_t offset, uint64_t count) noexcept;
    // A failed close raises with no file name (the handle is gone by then).
    void Close();
    // Closes and ignores any error.
    void Abort() noexcept;
    // Closes the file, which is at `path`, and removes it; ignores any error. Where a name
    // may go while its file is open (POSIX) the name goes first, at once, and the close,
    // where the system gives a removed file's space back, runs on a thread of its own, so
    // that whoever abandons a large file does not wait for it. Elsewhere the file is
    // closed, then removed.
    void AbortAndRemove(const std::string& path) noexcept;

private:
    [[noreturn]] void ThrowLastError() const;

    static constexpr intptr_t kNoFile = -1;
    intptr_t m_hFile = kNoFile;
    std::string m_strFilePath;
};

// Absolute form of `path` without resolving links; the path itself when that fails.
std::string AfxFullPath(const std::string& path);
// Whether `a` and `b`, names in one folder, name one entry there: byte for byte on POSIX; on
// Windows by the system's own case-blind comparison, for every alphabet (a name that is
// not text of the program's encoding equals only itself).
bool AfxSameName(const std::string& a, const std::string& b);
// Atomically puts `from` in the place of `to`, replacing any file there. False on failure.
// Where it can (POSIX), the replaced file's space is given back on a thread of its own.
bool AfxReplaceFile(const std::string& from, const std::string& to);
// Removes a file; false when it could not.
bool AfxRemoveFile(const std::string& path);
