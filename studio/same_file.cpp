#include "studio/same_file.h"

#include "framework/gui/win32.h"

namespace {

// No access asked for: sharing modes then never stand in the way, even of a file another
// program holds open exclusively.
bool Identify(const std::string& path, BY_HANDLE_FILE_INFORMATION& info)
{
    const HANDLE file
        = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const BOOL known = ::GetFileInformationByHandle(file, &info);
    ::CloseHandle(file);
    return known != FALSE;
}

} // namespace

bool IsSameFile(const std::string& a, const std::string& b)
{
    BY_HANDLE_FILE_INFORMATION first {};
    BY_HANDLE_FILE_INFORMATION second {};
    return Identify(a, first) && Identify(b, second)
        && first.dwVolumeSerialNumber == second.dwVolumeSerialNumber
        && first.nFileIndexHigh == second.nFileIndexHigh
        && first.nFileIndexLow == second.nFileIndexLow;
}
