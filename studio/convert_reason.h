// Why Convert cannot be pressed yet, shown beside it: the fields still empty. Portable.
#pragma once

#include <string>

// "Fill in Sculpt OBJ and UV OBJ to convert." for the fields given empty (blanks count as
// empty); "" when every field holds a path.
std::string ConvertReason(
    const std::string& sculpt, const std::string& uv, const std::string& output);
