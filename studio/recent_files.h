// The last files a path field held, newest first, for its drop-down. Portable.
#pragma once

#include <string>
#include <vector>

// How many files each field remembers.
inline constexpr std::size_t kRecentFiles = 3;

// `recent` with `path` put first: an entry naming the same file (Windows' names, so letters
// compared without case, '/' as '\\') taken out, blank entries dropped, and no more than
// kRecentFiles kept. An empty `path` changes nothing.
void RememberFile(std::vector<std::string>& recent, const std::string& path);
