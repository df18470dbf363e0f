// The keep-everything mode's one way into a file's lines: reads a stretch of a stream
// through one reused buffer (CLineBlocks) in runs of whole lines, and hands over each run's
// logical lines, every continued line already joined into one statement and the UTF-8
// byte-order mark at the start of the stream already passed over. Where bytes are copied
// as they stand, each line also gives its physical span and each run its raw bytes (the
// mark among those of the stream's first run).
#pragma once

#include "common/line_blocks.h"
#include "framework/array.h"
#include "preserve/lines.h"

#include <cassert>
#include <cstdint>
#include <optional>

struct ObjSourceLine {
    // What the line states, [text, textEnd): the line itself, or for a continued line a
    // copy with each continuation turned into a blank (the source's, valid until the next
    // line is handed over). Never null; empty for an empty line.
    const char* text;
    const char* textEnd;
    // The line as it stands in its run.
    ObjLine physical;
    // Where physical.begin stands in the stream.
    uint64_t offset;
};

// One run of whole lines that CObjLineSource::Walk hands over; valid during that call.
class CObjRun {
public:
    // The run's bytes as read, [Begin(), End()): the byte-order mark included.
    char* Begin() const { return m_begin; }
    char* End() const { return m_end; }
    // Where Begin() and End() stand in the stream.
    uint64_t Offset() const { return m_offset; }
    uint64_t EndOffset() const { return m_offset + static_cast<uint64_t>(m_end - m_begin); }

    // Calls visit(const ObjSourceLine&) for each line of the run in order.
    template <class Visit> void ForEachLine(Visit&& visit) const
    {
        CObjLineEnds ends(m_text, m_end);
        for (char* p = m_text; p < m_end;) {
            const ObjSourceLine line = LineAt(p, ends);
            visit(line);
            p = line.physical.next;
        }
    }

    // The same a line at a time: the first line starts at Text(), each next where the one
    // before ends (physical.next), until End(); `ends` is made for [Text(), End()). The
    // line's text is valid until the next line is asked for.
    char* Text() const { return m_text; }
    ObjSourceLine LineAt(char* p, CObjLineEnds& ends) const
    {
        const ObjLine line = NextObjLine(p, m_end, ends);
        ObjSourceLine out { line.begin, line.contentEnd, line,
            m_offset + static_cast<uint64_t>(line.begin - m_begin) };
        if (line.continued) {
            // A continued line holds at least its backslash and line end: never empty.
            m_joined.SetSize(static_cast<int32_t>(line.contentEnd - line.begin));
            out.text = m_joined.GetData();
            out.textEnd = JoinObjLine(line, m_joined.GetData());
        }
        return out;
    }

private:
    friend class CObjLineSource;
    CObjRun(char* begin, char* text, char* end, uint64_t offset, CArray<char>& joined)
        : m_begin(begin)
        , m_text(text)
        , m_end(end)
        , m_offset(offset)
        , m_joined(joined)
    {
    }

    char* m_begin;
    // Where the first line starts: past the byte-order mark.
    char* m_text;
    char* m_end;
    uint64_t m_offset;
    CArray<char>& m_joined;
};

class CObjLineSource {
public:
    explicit CObjLineSource(uint32_t blockSize = CLineBlocks::kDefaultBlockSize)
        : m_blocks(blockSize)
    {
    }

    // Reads `size` bytes from `offset` on through readAt(uint64_t offset, char* to,
    // uint32_t count) -> bytes delivered, and calls visitRun(const CObjRun&) for
    // consecutive runs that together cover them all: each ends where a line ends, except
    // the last, which ends with the stretch. A stretch from offset 0 is the stream's start,
    // where a byte-order mark is passed over. False, after visiting only whole lines, when
    // the stream delivers fewer bytes than asked for. `offset` must be where a line starts.
    template <class ReadAt, class VisitRun>
    bool Walk(uint64_t offset, uint32_t size, ReadAt&& readAt, VisitRun&& visitRun)
    {
        Begin(offset, size);
        while (const CObjRun* run = NextRun(readAt))
            visitRun(*run);
        return !Short();
    }

    // The same walk a run at a time, for a caller that stops between lines and goes on
    // later: Begin, then NextRun with the same `readAt` until it returns null. The run is
    // valid until the next call; Short() tells whether the stream came short.
    void Begin(uint64_t offset, uint32_t size)
    {
        m_at = offset;
        m_readAt = offset;
        m_run.reset();
        m_blocks.Begin(size);
    }
    template <class ReadAt> const CObjRun* NextRun(ReadAt&& readAt)
    {
        char* p = nullptr;
        char* end = nullptr;
        const bool more = m_blocks.Next(
            [&](char* to, uint32_t count) {
                const uint32_t got = readAt(m_readAt, to, count);
                m_readAt += got;
                return got;
            },
            EndsObjLine, p, end);
        m_run.reset();
        if (!more)
            return nullptr;
        char* text = p;
        if (m_at == 0) {
            text = SkipByteOrderMark(p, end);
            m_firstLineEnd = FirstLineEnd(text, end);
        }
        m_run.emplace(CObjRun(p, text, end, m_at, m_joined));
        m_at += static_cast<uint64_t>(end - p);
        return &*m_run;
    }
    bool Short() const { return m_blocks.Short(); }

    // How the stream's first line ends ("\r\n", "\r", or "\n" also where it has none), as
    // the last walk from offset 0 found it; "\n" before any.
    const char* FirstLineEnd() const { return m_firstLineEnd; }

private:
    // Of the first line of [p, end), which holds a whole line unless it ends the stream.
    static const char* FirstLineEnd(char* p, char* end)
    {
        const ObjLineEnd first = CObjLineEnds(p, end).Next(p);
        if (first.after - first.at == 2)
            return "\r\n";
        assert(first.at <= end);
        return first.at < end && *first.at == '\r' ? "\r" : "\n";
    }

    CLineBlocks m_blocks;
    CArray<char> m_joined;
    const char* m_firstLineEnd = "\n";
    // Where the next run starts and the next read begins, in the stream.
    uint64_t m_at = 0;
    uint64_t m_readAt = 0;
    std::optional<CObjRun> m_run;
};
