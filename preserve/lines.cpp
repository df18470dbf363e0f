#include "preserve/lines.h"

char* JoinObjLine(const ObjLine& line, char* out)
{
    for (const char* p = line.begin; p < line.contentEnd; ++p) {
        // Inside the line, every line end follows a backslash.
        if (*p == '\\' && p + 1 < line.contentEnd && (p[1] == '\n' || p[1] == '\r')) {
            p += p[1] == '\r' && p + 2 < line.contentEnd && p[2] == '\n' ? 2 : 1;
            *out++ = ' ';
            continue;
        }
        *out++ = *p;
    }
    return out;
}
