// Lines of an OBJ file as the keep-everything mode sees them: a line feed ends a line
// unless a backslash stands right before it (a carriage return between the two allowed),
// which joins the next physical line to it. Used by the reader and by the writer that
// copies the file again, so that both split every file the same way.
#pragma once

#include "framework/array.h"

#include <cstdint>
#include <cstring>

struct ObjLine {
    char* begin;
    // Where the line's final line end ("\r\n", "\n", or a lone "\r" at the end of the
    // file) starts; next is just after it.
    char* contentEnd;
    char* next;
    // Physical lines it covers: one, more when it is continued.
    uint32_t physicalLines;
    bool continued;
};

// For CLineBlocks::Walk: whether the line feed at buffer[i - 1] ends a line.
inline bool EndsObjLine(const char* buffer, uint32_t i)
{
    if (i >= 2 && buffer[i - 2] == '\\')
        return false;
    return !(i >= 3 && buffer[i - 2] == '\r' && buffer[i - 3] == '\\');
}

// Calls visit(const ObjLine&) for each line of [p, end) in order.
template <class Visit> void ForEachObjLine(char* p, char* const end, Visit&& visit)
{
    while (p < end) {
        ObjLine line { p, nullptr, nullptr, 0, false };
        char* q = p;
        for (;;) {
            char* lf = static_cast<char*>(std::memchr(q, '\n', static_cast<std::size_t>(end - q)));
            char* content = lf != nullptr ? lf : end;
            if (content > q && content[-1] == '\r')
                --content;
            ++line.physicalLines;
            if (lf != nullptr && content > q && content[-1] == '\\' && lf + 1 < end) {
                line.continued = true;
                q = lf + 1;
                continue;
            }
            line.contentEnd = content;
            line.next = lf != nullptr ? lf + 1 : end;
            break;
        }
        visit(static_cast<const ObjLine&>(line));
        p = line.next;
    }
}

// A continued line's content with each backslash and the line end after it turned into
// blanks, written to `out` (room for contentEnd - begin bytes); returns the new end.
char* JoinObjLine(const ObjLine& line, char* out);

// Calls use(const char* begin, const char* end) with the line's statement: the line itself,
// or for a continued line its joined copy in `joined` (a continued line holds at least its
// backslash and line feed, so the copy is never empty). Returns what `use` returns.
template <class Use>
decltype(auto) WithObjStatement(const ObjLine& line, CArray<char>& joined, Use&& use)
{
    if (!line.continued)
        return use(static_cast<const char*>(line.begin), static_cast<const char*>(line.contentEnd));
    joined.SetSize(static_cast<int32_t>(line.contentEnd - line.begin));
    return use(static_cast<const char*>(joined.GetData()),
        static_cast<const char*>(JoinObjLine(line, joined.GetData())));
}
