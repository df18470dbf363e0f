// The face a line of the window's list of faces names (FaceListLines, outcome_text.h).
#pragma once

#include <cstdint>
#include <string>

// The 0-based face of a line that starts with its 1-based number (its digits perhaps
// grouped by any separator, and perhaps followed by a note in brackets), or -1 for a line
// that names no face ("and 12 more") or a number beyond the faces there can be.
int32_t FaceOfListLine(const std::string& line);
