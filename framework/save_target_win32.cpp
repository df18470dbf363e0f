#include "framework/save_target.h"

#include "framework/narrow_text.h"
#include "framework/win32_path.h"
#include "framework/win32_text.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

bool IsLink(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesW(AfxSystemPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES
        && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The file a handle reached after every link, in the form the other calls take. Asked
// of every file, not only of those marked as links: Wine shows a host's symbolic links
// as the files they name. Some network and RAM-disk drivers cannot answer; a file that
// is no link is then saved at the path as given.
bool FinalPath(HANDLE file, std::string& path)
{
    if (AfxGetNarrowText() == NarrowText::utf8) {
        // The wide calls take the long form, so a final path of any length will do.
        const DWORD size
            = ::GetFinalPathNameByHandleW(file, nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (size == 0)
            return false;
        std::wstring wide(size, L'\0');
        const DWORD length = ::GetFinalPathNameByHandleW(
            file, wide.data(), size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0 || length >= size)
            return false;
        wide.resize(length);
        if (wide.rfind(L"\\\\?\\UNC\\", 0) == 0)
            wide.replace(0, 8, L"\\\\");
        else if (wide.rfind(L"\\\\?\\", 0) == 0)
            wide.erase(0, 4);
        path = AfxFromWide(wide);
        return true;
    }
    // Room for the long form's prefix before a path that fits in MAX_PATH.
    char buffer[MAX_PATH + 8];
    const DWORD length = ::GetFinalPathNameByHandleA(
        file, buffer, sizeof buffer, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= sizeof buffer)
        return false;
    path.assign(buffer, length);
    if (path.rfind("\\\\?\\UNC\\", 0) == 0)
        path.replace(0, 8, "\\\\");
    else if (path.rfind("\\\\?\\", 0) == 0)
        path.erase(0, 4);
    return path.size() < MAX_PATH;
}

} // namespace

SaveTarget AfxFindSaveTarget(const std::string& path)
{
    // Opened for no access at all, which conflicts with no other opener, reaches device
    // names such as NUL and follows links.
    HANDLE file = ::CreateFileW(AfxSystemPath(path).c_str(), 0,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            // Where a dangling link points is not known without its reparse data, and
            // saving at the link itself would replace it; so it is refused.
            if (!IsLink(path))
                return { SaveTarget::kMissing, path };
            ::SetLastError(ERROR_CANT_RESOLVE_FILENAME);
            return { SaveTarget::kUnusable, path };
        }
        // Whatever holds the file, the plain route's own checks report it.
        return { SaveTarget::kPlainFile, path };
    }
    SaveTarget target { SaveTarget::kPlainFile, path };
    BY_HANDLE_FILE_INFORMATION info {};
    if (::GetFileType(file) != FILE_TYPE_DISK)
        target.kind = SaveTarget::kInPlace;
    else if (!::GetFileInformationByHandle(file, &info)
        || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        target.kind = SaveTarget::kUnusable;
    else if (!FinalPath(file, target.path) && IsLink(path))
        target.kind = SaveTarget::kUnusable;
    ::CloseHandle(file);
    // Why, for the message: what opening a folder for writing gets, or an unresolved link.
    if (target.kind == SaveTarget::kUnusable)
        ::SetLastError((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                ? ERROR_ACCESS_DENIED
                : ERROR_CANT_RESOLVE_FILENAME);
    return target;
}

void AfxKeepFileAttributes(const std::string& target, const std::string& beside)
{
    const DWORD attributes = ::GetFileAttributesW(AfxSystemPath(target).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    // Read-only never gets here (the save is refused); archive means "changed since the
    // last backup", which the new content is.
    const DWORD kept = attributes
        & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    ::SetFileAttributesW(AfxSystemPath(beside).c_str(), kept | FILE_ATTRIBUTE_ARCHIVE);
}

bool AfxOpenHandedOver(const SaveTarget&, CFile&)
{
    // Windows names no open handle by path: no target is ever handed over.
    ::SetLastError(ERROR_INVALID_HANDLE);
    return false;
}

bool AfxFolderExists(const std::string& folder)
{
    const DWORD attributes
        = ::GetFileAttributesW(AfxSystemPath(folder.empty() ? "." : folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        ::SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return true;
}

int AfxLastSystemError()
{
    return static_cast<int>(::GetLastError());
}

std::string AfxSystemErrorText(int error)
{
    if (error == 0)
        return {};
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide(text != nullptr ? text : L"", length);
    ::LocalFree(text);
    // The system's text ends in a full stop and a line end, which a message goes on after.
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L'.'))
        wide.pop_back();
    const int bytes = ::WideCharToMultiByte(
        CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(),
            bytes, nullptr, nullptr);
    return utf8;
}
