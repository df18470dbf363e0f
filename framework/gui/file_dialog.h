// The system's Open and Save As requests for one file.
#pragma once

#include "framework/gui/win32.h"

#include <optional>
#include <string>

// Texts and paths in UTF-8; the request is the wide one, so any name comes back whole.
struct FileRequestOptions {
    // The request's title.
    const char* title = nullptr;
    // Pairs of display text and pattern, each ending in a zero byte, the whole ending in
    // another: "OBJ files (*.obj)\0*.obj\0".
    const char* filter = nullptr;
    // Appended to a name typed without an extension ("obj"); nullptr for none.
    const char* defaultExtension = nullptr;
    // The folder the request opens in ("" for the system's choice) and the name it
    // proposes ("" for none).
    std::string folder;
    std::string fileName;
};

// Open: an existing file. The chosen path, or nothing when the user cancelled or the
// request failed.
std::optional<std::string> AfxAskOpenPath(HWND owner, const FileRequestOptions& options);
// Save As: a file in an existing folder; an existing file is replaced only after the
// system's overwrite prompt.
std::optional<std::string> AfxAskSavePath(HWND owner, const FileRequestOptions& options);
