#include "preserve/lines.h"

char* JoinObjLine(const ObjLine& line, char* out)
{
    for (const char* p = line.begin; p < line.contentEnd; ++p) {
        if (*p == '\\') {
            const char* q = p + 1;
            if (q < line.contentEnd && *q == '\r')
                ++q;
            if (q < line.contentEnd && *q == '\n') {
                *out++ = ' ';
                p = q;
                continue;
            }
        }
        *out++ = *p;
    }
    return out;
}
