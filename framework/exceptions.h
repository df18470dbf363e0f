// Failure classes of the framework layer. Thrown by value, caught by reference; nothing
// in the core catches them, the front ends (dialog guard, command line) report them.
#pragma once

#include <string>

class CException {
public:
    virtual ~CException() = default;
    // The text shown to the user; empty when the failure has none of its own.
    virtual std::string GetErrorMessage() const { return {}; }

protected:
    CException() = default;
    CException(const CException&) = default;
    CException& operator=(const CException&) = default;
};

class CInvalidArgException final : public CException {
public:
    std::string GetErrorMessage() const override;
};

class CMemoryException final : public CException {
public:
    std::string GetErrorMessage() const override;
};

class CFileException final : public CException {
public:
    enum Cause {
        generic,
        fileNotFound,
        badPath,
        accessDenied,
        sharingViolation,
        diskFull,
        endOfFile,
        alreadyExists,
        // The file no longer holds what was read from it before: it changed meanwhile.
        changed,
    };

    // An empty path stands for a file whose name is no longer known (a failed close).
    CFileException(Cause cause, std::string fullPath)
        : m_cause(cause)
        , m_strFileName(std::move(fullPath))
    {
    }

    Cause GetCause() const { return m_cause; }
    const std::string& GetFileName() const { return m_strFileName; }
    std::string GetErrorMessage() const override;

private:
    Cause m_cause;
    std::string m_strFileName;
};

[[noreturn]] void AfxThrowInvalidArgException();
[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowFileException(CFileException::Cause cause, const std::string& fullPath);

// What the user is told about the failure currently being handled; call only inside a
// catch block. std::bad_alloc counts as out of memory, anything without text gets the
// generic internal-error text.
struct FailureReport {
    std::string text;
    bool outOfMemory = false;
};
FailureReport DescribeCurrentFailure();
