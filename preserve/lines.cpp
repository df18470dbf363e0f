#include "preserve/lines.h"

char* JoinObjLine(const ObjLine& line, char* out)
{
    CObjLineEnds ends(line.begin, line.contentEnd);
    for (char* p = line.begin;;) {
        const ObjLineEnd lineEnd = ends.Next(p);
        // Inside the line, every line end is one that continues it.
        const char* const upTo = lineEnd.at == line.contentEnd ? lineEnd.at : lineEnd.at - 1;
        std::memcpy(out, p, static_cast<std::size_t>(upTo - p));
        out += upTo - p;
        if (lineEnd.at == line.contentEnd)
            return out;
        *out++ = ' ';
        p = lineEnd.after;
    }
}
