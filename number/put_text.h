// Fixed text into a line being formatted in place, in the printer's calling style: the
// text goes to `out` (no terminating zero) and the position after it is returned.
#pragma once

#include <cstring>

inline char* PutText(const char* text, char* out)
{
    const std::size_t size = std::strlen(text);
    std::memcpy(out, text, size);
    return out + size;
}
