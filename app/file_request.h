// The common file dialog as the main dialog asks for OBJ files.
#pragma once

#include "framework/gui/win32.h"

#include <optional>
#include <string>

enum class FileRequest {
    kImportObj,
    kExportObj,
};

// The chosen path, or nothing when the user cancelled or the request failed, or when the
// chosen name is not held by the code page (a box has then said so).
std::optional<std::string> AskObjPath(HWND owner, FileRequest request);
