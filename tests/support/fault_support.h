// Helpers for the fault-injection tests: faults a test process can make for itself
// (read-only holds that bind even root, a file-size limit, an unprivileged child),
// allocation size recording, and the "nothing left behind" check.
#pragma once

#include "framework/memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

// Names in a directory, sorted, without "." and "..".
std::vector<std::string> DirEntries(const std::string& dir);

// Records the largest allocation requested while in scope; lets every one through.
class RecordAllocations {
public:
    RecordAllocations();
    ~RecordAllocations();
    RecordAllocations(const RecordAllocations&) = delete;
    RecordAllocations& operator=(const RecordAllocations&) = delete;

    std::size_t Largest() const;
};

// Makes a file or directory refuse writes (and, for a directory, new entries) while in
// scope. Permission bits alone do not bind the superuser, so as root the file system's
// immutable flag is set as well; Held() is true only when a write was seen refused.
class ReadOnlyHold {
public:
    explicit ReadOnlyHold(std::string path);
    ~ReadOnlyHold();
    ReadOnlyHold(const ReadOnlyHold&) = delete;
    ReadOnlyHold& operator=(const ReadOnlyHold&) = delete;

    bool Held() const { return m_held; }

private:
    std::string m_path;
    bool m_held = false;
    bool m_immutable = false;
};

#ifndef _WIN32
// The device counts as full from the given byte on, for this process only.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved {};
    void (*m_oldHandler)(int) = nullptr;
};

// Runs `body` in a child process without the superuser's privileges (as "nobody" when
// the tests run as root, as the current user otherwise) and returns its result, or -1
// when the privileges could not be dropped. Nothing of gtest may be used inside `body`.
int RunUnprivileged(const std::function<int()>& body);
#endif
