// Reads a stream of known length through one reused buffer and hands it over in runs of
// whole lines. Holding a whole input file cost more than parsing it on the machines we
// measured: every page of a fresh multi-hundred-megabyte buffer has to be faulted in and
// zeroed, while a small buffer stays in cache and is touched again and again.
#pragma once

#include "framework/memory.h"

#include <cstdint>
#include <cstring>

// The longest file a reader takes: its blocks are walked with 32-bit sizes.
constexpr uint64_t kMaxFileLength = 0xFFFFFFFFull;

// Whether [p, end) starts with the UTF-8 byte-order mark.
inline bool StartsWithByteOrderMark(const char* p, const char* end)
{
    return end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0;
}

// Past the UTF-8 byte-order mark at p, where the file starts with one.
inline char* SkipByteOrderMark(char* p, char* end)
{
    return StartsWithByteOrderMark(p, end) ? p + 3 : p;
}

// "UTF-32" or "UTF-16" where [p, end) starts with that encoding's byte-order mark (in
// either byte order), else nullptr. Such text looks like 8-bit text of no lines worth
// reading; the mark is how editors that write it say so.
inline const char* WideTextEncoding(const char* p, const char* end)
{
    if (end - p >= 4
        && (std::memcmp(p, "\xFF\xFE\0\0", 4) == 0 || std::memcmp(p, "\0\0\xFE\xFF", 4) == 0))
        return "UTF-32";
    if (end - p >= 2 && (std::memcmp(p, "\xFF\xFE", 2) == 0 || std::memcmp(p, "\xFE\xFF", 2) == 0))
        return "UTF-16";
    return nullptr;
}

class CLineBlocks {
public:
    // 256 KiB: as fast to fill from the page cache as larger buffers, and it stays in the
    // core's own cache while its lines are parsed.
    static constexpr uint32_t kDefaultBlockSize = 256 * 1024;

    explicit CLineBlocks(uint32_t blockSize = kDefaultBlockSize)
        : m_blockSize(blockSize < 1 ? 1 : blockSize)
    {
    }
    ~CLineBlocks() { AfxFree(m_buffer); }
    CLineBlocks(const CLineBlocks&) = delete;
    CLineBlocks& operator=(const CLineBlocks&) = delete;

    // Reads `size` bytes through read(char* to, uint32_t count) -> bytes delivered, and
    // calls visit(char* p, char* end) for consecutive runs that together cover them all:
    // each run ends where a line ends, except the last, which ends with the stream.
    // A line longer than the buffer grows it. Runs are writable and valid during the call.
    // False, after visiting only whole lines, when the stream delivers fewer bytes than
    // asked for. `endsLine(buffer, i, filled)` says whether a line ends just before
    // buffer[i], with buffer[0, filled) read and i <= filled (after every line feed, unless
    // told otherwise).
    template <class Read, class Visit> bool Walk(uint32_t size, Read&& read, Visit&& visit)
    {
        return Walk(size, read, visit,
            [](const char* buffer, uint32_t i, uint32_t) { return buffer[i - 1] == '\n'; });
    }
    template <class Read, class Visit, class EndsLine>
    bool Walk(uint32_t size, Read&& read, Visit&& visit, EndsLine&& endsLine);
    // The same for `size` bytes from `offset` on of a stream read at offsets:
    // readAt(uint64_t offset, char* to, uint32_t count) -> bytes delivered.
    template <class ReadAt, class Visit, class EndsLine>
    bool WalkAt(uint64_t offset, uint32_t size, ReadAt&& readAt, Visit&& visit, EndsLine&& endsLine)
    {
        return Walk(
            size,
            [&](char* to, uint32_t count) {
                const uint32_t got = readAt(offset, to, count);
                offset += got;
                return got;
            },
            visit, endsLine);
    }

    // The same walk a run at a time, for a caller that stops between runs and goes on later:
    // Begin, then Next until it returns false, each time with the same `read` and `endsLine`
    // as Walk takes. Next hands over the next run as [p, end), valid until the next call;
    // false once the stream is through, or (Short) delivered fewer bytes than asked for.
    void Begin(uint32_t size);
    template <class Read, class EndsLine>
    bool Next(Read&& read, EndsLine&& endsLine, char*& p, char*& end);
    bool Short() const { return m_short; }

private:
    // Doubles the buffer (but to no more than `limit` bytes), keeping its first `held`.
    void Grow(uint32_t held, uint32_t limit);

    uint32_t m_blockSize;
    char* m_buffer = nullptr;
    uint32_t m_capacity = 0;
    // The walk under way: bytes still to read, bytes in the buffer, how many of them the run
    // handed over last holds, and whether the stream came short.
    uint32_t m_remaining = 0;
    uint32_t m_filled = 0;
    uint32_t m_handed = 0;
    bool m_short = false;
};

template <class Read, class Visit, class EndsLine>
bool CLineBlocks::Walk(uint32_t size, Read&& read, Visit&& visit, EndsLine&& endsLine)
{
    Begin(size);
    char* p = nullptr;
    char* end = nullptr;
    while (Next(read, endsLine, p, end))
        visit(p, end);
    return !Short();
}

inline void CLineBlocks::Begin(uint32_t size)
{
    if (m_buffer == nullptr && size > 0) {
        m_capacity = m_blockSize < size ? m_blockSize : size;
        m_buffer = static_cast<char*>(AfxAlloc(m_capacity));
    }
    m_remaining = size;
    m_handed = 0;
    m_filled = 0;
    m_short = false;
}

template <class Read, class EndsLine>
bool CLineBlocks::Next(Read&& read, EndsLine&& endsLine, char*& p, char*& end)
{
    // [0, held) is the start of a line whose line feed has not been read yet: what followed
    // the run handed over last.
    uint32_t held = m_filled - m_handed;
    if (m_handed > 0)
        std::memmove(m_buffer, m_buffer + m_handed, held);
    m_handed = 0;
    m_filled = held;
    while (m_remaining > 0) {
        if (held == m_capacity)
            Grow(held, held + m_remaining);
        const uint32_t room = m_capacity - held;
        const uint32_t want = room < m_remaining ? room : m_remaining;
        if (read(m_buffer + held, want) != want) {
            m_short = true;
            m_remaining = 0;
            m_filled = 0;
            return false;
        }
        m_remaining -= want;
        const uint32_t filled = held + want;
        uint32_t cut = filled;
        if (m_remaining > 0) {
            while (cut > held && !endsLine(m_buffer, cut, filled))
                --cut;
            if (cut == held) {
                held = filled;
                continue;
            }
        }
        p = m_buffer;
        end = m_buffer + cut;
        m_handed = cut;
        m_filled = filled;
        return true;
    }
    return false;
}
