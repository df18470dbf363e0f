/*
 * Shows the system's Open or Save As box and returns the chosen path. Both public functions go
 * through Ask, which differs between them only in one flag and in the system call it makes.
 */
#include "framework/gui/file_dialog.h"

#include <vector>

namespace {

// Long paths fit; the request reports a longer one as a failure, like a cancel.
constexpr DWORD kPathBuffer = 32768;

std::optional<std::string> Ask(HWND owner, const FileRequestOptions& options, bool save)
{
    std::vector<char> fileName(kPathBuffer, '\0');
    // Copies at most 32767 characters, so the zero-filled buffer keeps a terminator even when the
    // proposed name is longer. The same buffer receives the chosen path.
    options.fileName.copy(fileName.data(), fileName.size() - 1);

    OPENFILENAMEA ofn {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = options.filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = fileName.data();
    ofn.nMaxFile = kPathBuffer;
    ofn.lpstrInitialDir = options.folder.empty() ? nullptr : options.folder.c_str();
    ofn.lpstrTitle = options.title;
    ofn.lpstrDefExt = options.defaultExtension;
    // OFN_NOCHANGEDIR keeps browsing from moving the process's current directory, on which
    // relative paths elsewhere depend.
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR
        | (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    const BOOL chosen = save ? ::GetSaveFileNameA(&ofn) : ::GetOpenFileNameA(&ofn);
    if (!chosen)
        return std::nullopt;
    return std::string(fileName.data());
}

} // namespace

std::optional<std::string> AfxAskOpenPath(HWND owner, const FileRequestOptions& options)
{
    return Ask(owner, options, false);
}

std::optional<std::string> AfxAskSavePath(HWND owner, const FileRequestOptions& options)
{
    return Ask(owner, options, true);
}
