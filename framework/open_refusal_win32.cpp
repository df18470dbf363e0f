/*
 * Opens the path again and turns the outcome into a reason: the system's error text if the open
 * fails, otherwise a check of what the handle refers to.
 */
#include "framework/open_refusal.h"

#include "framework/save_target.h"
#include "framework/win32_path.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

std::string AfxOpenRefusal(const std::string& path)
{
    // Shared as the readers share it, so that what held the file then is seen again now.
    HANDLE file = ::CreateFileW(AfxSystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // FILE_FLAG_BACKUP_SEMANTICS lets a folder open too, so it reaches the attribute check below
    // instead of failing here.
    if (file == INVALID_HANDLE_VALUE)
        return AfxSystemErrorText(AfxLastSystemError());
    std::string reason;
    BY_HANDLE_FILE_INFORMATION info {};
    if (::GetFileType(file) != FILE_TYPE_DISK)
        reason = "it is a pipe or device, not a file, and inputs are read more than once; "
                 "save it to a file first";
    else if (::GetFileInformationByHandle(file, &info)
        && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        reason = "it is a folder";
    ::CloseHandle(file);
    return reason;
}
