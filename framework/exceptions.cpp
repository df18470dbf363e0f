/*
 * Words the framework's failures for the user and raises them. The AfxThrow functions throw by
 * value; further up, a catch block calls DescribeCurrentFailure, which rethrows the failure in
 * flight to sort it by type and returns its text with an out-of-memory flag.
 */
#include "framework/exceptions.h"

#include <new>

namespace {

const char kInternalError[] = "Internal application error.";

std::string FormatWithPath(const char* pattern, const std::string& path)
{
    const std::string name = path.empty() ? std::string("an unnamed file") : path;
    std::string text(pattern);
    // Only the first marker is replaced, so a "%1" within the path itself stays as it is: "%1 was
    // not found." with "a.obj" gives "a.obj was not found."
    const auto at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, name);
    return text;
}

} // namespace

std::string CInvalidArgException::GetErrorMessage() const
{
    return "An invalid argument was encountered.";
}

std::string CMemoryException::GetErrorMessage() const
{
    return "Out of memory.";
}

std::string CFileException::GetErrorMessage() const
{
    switch (m_cause) {
    case fileNotFound:
        return FormatWithPath("%1 was not found.", m_strFileName);
    case badPath:
        return FormatWithPath("%1 is not a valid file name.", m_strFileName);
    case accessDenied:
        return FormatWithPath("Access to %1 was denied.", m_strFileName);
    case sharingViolation:
        return FormatWithPath("%1 is in use by another program.", m_strFileName);
    case diskFull:
        return FormatWithPath("Disk full while accessing %1.", m_strFileName);
    case endOfFile:
        return FormatWithPath("Unexpected end of file while reading %1.", m_strFileName);
    case alreadyExists:
        return FormatWithPath("%1 already exists.", m_strFileName);
    case changed:
        return FormatWithPath(
            "%1 changed while it was being converted; nothing was written.", m_strFileName);
    // Leaves the switch for the general text below, which also serves a value outside the
    // enumeration.
    case generic:
        break;
    }
    return FormatWithPath("An error occurred while accessing %1.", m_strFileName);
}

void AfxThrowInvalidArgException()
{
    throw CInvalidArgException();
}

void AfxThrowMemoryException()
{
    throw CMemoryException();
}

void AfxThrowFileException(CFileException::Cause cause, const std::string& fullPath)
{
    throw CFileException(cause, fullPath);
}

FailureReport DescribeCurrentFailure()
{
    FailureReport report;
    try {
        // With no exception being handled, this rethrow would end the program through
        // std::terminate.
        throw;
    } catch (const CMemoryException& e) {
        // Caught ahead of its base CException, whose handler leaves outOfMemory false.
        report = { e.GetErrorMessage(), true };
    } catch (const std::bad_alloc&) {
        report = { CMemoryException().GetErrorMessage(), true };
    } catch (const CException& e) {
        report.text = e.GetErrorMessage();
    } catch (...) {
    }
    // Reached with no text by unknown exceptions and by a CException that has no message.
    if (report.text.empty())
        report.text = kInternalError;
    return report;
}
