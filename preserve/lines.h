// Lines of an OBJ file as the keep-everything mode sees them: a line ends at a line feed,
// a carriage return and line feed, or a carriage return alone (the classic Mac line end),
// unless a backslash stands right before that line end, which joins the next physical line
// to it. The rule as it splits bytes in memory; files are read through CObjLineSource
// (line_source.h), which both the reader and the writer that copies the file again use, so
// that both split every file the same way.
#pragma once

#include <cstdint>
#include <cstring>

struct ObjLine {
    char* begin;
    // Where the line's final line end ("\r\n", "\n" or "\r") starts, or the end of the
    // text for a last line without one; next is just after it.
    char* contentEnd;
    char* next;
    // Physical lines it covers: one, more when it is continued.
    uint32_t physicalLines;
    bool continued;
};

// Whether the line end at `at`, after the content [begin, at) of a physical line, continues
// the line into the next physical line: a backslash stands right before it. (At the end of
// a file there is nothing to continue into, which the callers decide.) The only place the
// rule is written.
inline bool ContinuesObjLine(const char* begin, const char* at)
{
    return at > begin && at[-1] == '\\';
}

// For CLineBlocks::Walk: whether a line ends just before buffer[i], with buffer[0, filled)
// read. A carriage return there whose next byte is not read yet may still be the first half
// of a pair, and so is no end yet.
inline bool EndsObjLine(const char* buffer, uint32_t i, uint32_t filled)
{
    uint32_t content = i - 1;
    if (buffer[content] == '\n') {
        if (content >= 1 && buffer[content - 1] == '\r')
            --content;
    } else if (buffer[content] != '\r' || i == filled || buffer[i] == '\n') {
        return false;
    }
    return !ContinuesObjLine(buffer, buffer + content);
}

// One line end: where it starts (the end of the text when there is none) and where the
// next line starts.
struct ObjLineEnd {
    char* at;
    char* after;
};

// The line ends of [p, end) in order. Each of the two bytes is looked for again only once
// the last one found has been passed, so that in text of one kind of line end the other is
// looked for once.
class CObjLineEnds {
public:
    CObjLineEnds(char* p, char* end)
        : m_end(end)
        , m_lf(Find(p, '\n'))
        , m_cr(Find(p, '\r'))
    {
    }

    // The first line end at or after `p`.
    ObjLineEnd Next(char* p)
    {
        if (m_lf < p)
            m_lf = Find(p, '\n');
        if (m_cr < p)
            m_cr = Find(p, '\r');
        if (m_lf < m_cr)
            return { m_lf, m_lf + 1 };
        if (m_cr == m_end)
            return { m_end, m_end };
        // A pair, or a carriage return alone (also the last byte, with no line feed left).
        return { m_cr, m_cr + 1 == m_lf && m_lf != m_end ? m_lf + 1 : m_cr + 1 };
    }

private:
    char* Find(char* p, char byte) const
    {
        char* found = static_cast<char*>(std::memchr(p, byte, static_cast<std::size_t>(m_end - p)));
        return found != nullptr ? found : m_end;
    }

    char* m_end;
    char* m_lf;
    char* m_cr;
};

// The line of [p, end) that starts at p (< end), its line ends found through `ends`
// (made for [p, end) or an earlier start in it).
inline ObjLine NextObjLine(char* p, char* const end, CObjLineEnds& ends)
{
    ObjLine line { p, nullptr, nullptr, 0, false };
    char* q = p;
    for (;;) {
        const ObjLineEnd lineEnd = ends.Next(q);
        ++line.physicalLines;
        if (ContinuesObjLine(q, lineEnd.at) && lineEnd.after < end) {
            line.continued = true;
            q = lineEnd.after;
            continue;
        }
        line.contentEnd = lineEnd.at;
        line.next = lineEnd.after;
        return line;
    }
}

// Calls visit(const ObjLine&) for each line of [p, end) in order.
template <class Visit> void ForEachObjLine(char* p, char* const end, Visit&& visit)
{
    CObjLineEnds ends(p, end);
    while (p < end) {
        const ObjLine line = NextObjLine(p, end, ends);
        visit(line);
        p = line.next;
    }
}

// A continued line's content with each continuation (the backslash and the line end after
// it) turned into a blank, written to `out` (room for contentEnd - begin bytes); returns the
// new end.
char* JoinObjLine(const ObjLine& line, char* out);
