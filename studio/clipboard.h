// Text put on the clipboard, as every Windows program's Copy puts it.
#pragma once

#include "framework/gui/win32.h"

#include <string>

// `text` (UTF-8) as the clipboard's Unicode text, owned by `owner`; false when the
// clipboard could not be had (another program holds it) or no memory was left for it.
bool CopyTextToClipboard(HWND owner, const std::string& text);
