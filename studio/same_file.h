// Whether two paths name one file, however each is spelt (another case, a short name, a
// link): the report and the picture must never replace a file the conversion read or wrote.
#pragma once

#include <string>

// True when both exist and are the same file (same volume, same file index). False when
// either cannot be opened.
bool IsSameFile(const std::string& a, const std::string& b);
