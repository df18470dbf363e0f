// The faces without UVs as the clipboard takes them: the numbers the report and the list
// show (1-based, in the sculpt file's order of faces), one a line, for the sculpting
// program's selection by number or a command line. Portable.
#pragma once

#include "framework/array.h"

#include <cstdint>
#include <string>

// Each face of `faces` (0-based, ascending) as its 1-based number on a line of its own,
// every line ended by "\r\n" (the clipboard's text form); "" for none. Every face, however
// many the list shows.
std::string FaceListClipboardText(const CArray<int32_t>& faces);
