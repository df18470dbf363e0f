// Output through one block: lines are formatted straight into it and it goes to the file
// whole, since one system call per line would cost more than formatting the line.
#pragma once

#include "framework/file.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class CBlockWriter {
public:
    static constexpr std::size_t kBlockSize = std::size_t { 1 } << 20;

    // Allocates the block (may raise); writes go to `file`.
    explicit CBlockWriter(CFile& file);
    CBlockWriter(const CBlockWriter&) = delete;
    CBlockWriter& operator=(const CBlockWriter&) = delete;

    // Room for `room` more bytes (at most kBlockSize), to be formatted in place and then
    // handed back through Commit.
    char* Reserve(std::size_t room)
    {
        if (kBlockSize - m_used < room)
            Drain();
        return m_block.get() + m_used;
    }
    void Commit(char* end) { m_used = static_cast<std::size_t>(end - m_block.get()); }
    // Text of any length.
    void Append(const char* text, std::size_t size);
    // Writes what the block holds. Nothing is written by the destructor: content that
    // was not drained is dropped.
    void Drain();
    // Text formatted elsewhere, after what the block holds, written straight from where
    // it lies (at most 4 GiB - 1 at a time).
    void WriteThrough(const char* text, std::size_t size);
    // Bytes handed over so far, drained or not.
    uint64_t Written() const { return m_drained + m_used; }

private:
    // Sends on and flushes what was written, every so many bytes.
    void Pace();

    struct Deleter {
        void operator()(char* block) const noexcept;
    };
    // The file is synced when saved, and syncing a hundred megabytes at the end took as
    // long as formatting them: what is written is sent on its way every few blocks, so
    // the disk works while the rest is formatted.
    static constexpr uint64_t kWriteBackStep = uint64_t { 8 } << 20;
    // And synced every few steps: a disk may take what is sent into a cache of its own,
    // which only a sync empties, so that the closing sync, one call nothing can stop,
    // would otherwise wait for the whole file. This way it waits for a step or two, and a
    // request to stop is honoured soon even at the end of the write.
    static constexpr uint64_t kFlushStep = uint64_t { 16 } << 20;

    CFile& m_file;
    std::unique_ptr<char, Deleter> m_block;
    std::size_t m_used = 0;
    uint64_t m_drained = 0;
    uint64_t m_sentOn = 0;
    uint64_t m_flushed = 0;
};
