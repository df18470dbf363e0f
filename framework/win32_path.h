// Paths as the Win32 back ends hand them to the system's wide-character calls. Included by
// those back ends only.
#pragma once

#include <string>

// `path` (the program's 8-bit text, see narrow_text.h) in wide characters: as
// given while its full path fits in MAX_PATH, so that device names and the like reach the
// system unchanged; past that in the long form ("\\?\C:\...", "\\?\UNC\server\share\...")
// of its full path, which the system takes up to 32767 characters. The file beside a
// target of up to MAX_PATH - 1 characters is longer than that. Empty when the path does
// not convert.
std::wstring AfxSystemPath(const std::string& path);
