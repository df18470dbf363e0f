// Output made in numbered chunks on several threads and written in order through one block
// writer: each chunk is formatted into a buffer of its own, and one thread writes them one
// after the other, so that the file's bytes are the same whoever formatted which chunk.
// The writing thread formats a chunk itself whenever nobody else has taken the next one,
// so the output also goes out, one chunk at a time, while every other thread is busy
// elsewhere (the save's matching).
#pragma once

#include "common/block_writer.h"

#include <cassert>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// A chunk's text, formatted in place like a block writer's, in room fixed beforehand.
class CTextChunk {
public:
    CTextChunk(char* begin, std::size_t room)
        : m_begin(begin)
        , m_end(begin)
        , m_limit(begin + room)
    {
    }

    // Room for `room` more bytes: the chunk's planned room must hold every line it gets.
    char* Reserve([[maybe_unused]] std::size_t room)
    {
        assert(static_cast<std::size_t>(m_limit - m_end) >= room);
        return m_end;
    }
    void Commit(char* end) { m_end = end; }
    const char* Data() const { return m_begin; }
    std::size_t Size() const { return static_cast<std::size_t>(m_end - m_begin); }

private:
    char* m_begin;
    char* m_end;
    char* m_limit;
};

class COrderedOutput {
public:
    // format(chunk, text) formats chunk `chunk` (of [0, chunks)) into `text`, at most
    // chunkBytes bytes, and must not raise; written(chunk) is called by the writing
    // thread once the chunk is written, and returns false to stop. `slots` buffers (at
    // least 1) of chunkBytes are allocated here (may raise CMemoryException): so many
    // chunks at most are formatted and not yet written.
    using Format = std::function<void(int32_t chunk, CTextChunk& text)>;
    using Written = std::function<bool(int32_t chunk)>;
    COrderedOutput(CBlockWriter& out, int32_t chunks, std::size_t chunkBytes, int slots,
        Format format, Written written);
    COrderedOutput(const COrderedOutput&) = delete;
    COrderedOutput& operator=(const COrderedOutput&) = delete;

    // Chunks [0, count) may be formatted from now on; count never goes down.
    void Release(int32_t count);
    // Writes every chunk in order, formatting itself those nobody took, waiting for the
    // others and for chunks not yet released. True once all are written; false when
    // stopped. A failure of the writing stops the output and is raised. On one thread at
    // a time.
    bool Write();
    // Formats released chunks nobody took yet, in order, until there are none or the
    // output stopped. From any number of threads beside Write.
    void Help();
    // Write returns false and Help returns, as soon as they can. From any thread.
    void Stop();

private:
    struct Deleter {
        void operator()(char* block) const noexcept;
    };
    using Buffer = std::unique_ptr<char, Deleter>;

    // Formats `chunk` into its slot and tells the writer.
    void FormatChunk(int32_t chunk);

    CBlockWriter& m_out;
    const int32_t m_chunks;
    const std::size_t m_chunkBytes;
    const Format m_format;
    const Written m_written;
    std::vector<Buffer> m_buffers;
    // Per slot, the bytes of the chunk formatted into it.
    std::vector<std::size_t> m_sizes;

    std::mutex m_lock;
    std::condition_variable m_changed;
    // Guarded by m_lock. Per slot, the chunk it holds whole, or -1.
    std::vector<int32_t> m_ready;
    int32_t m_released = 0;
    // Chunks taken for formatting, and chunks written: [0, m_written) are out.
    int32_t m_taken = 0;
    int32_t m_writtenCount = 0;
    bool m_stopped = false;
};
