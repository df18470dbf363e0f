/*
 * Passes numbered chunks from the threads that format them to the one that writes them, through a
 * ring of buffers. Release raises the limit below which chunks may be taken, Help takes them in
 * rising order, and Write puts them out one by one, freeing a slot after each. The counters and
 * slot states are shared under m_lock. Write and Help wait on one condition variable for different
 * things, so every wake-up goes to all waiters.
 */
#include "common/ordered_output.h"

#include "framework/memory.h"

#include <utility>

COrderedOutput::COrderedOutput(CBlockWriter& out, int32_t chunks, std::size_t chunkBytes, int slots,
    Format format, Written written)
    : m_out(out)
    , m_chunks(chunks)
    , m_chunkBytes(chunkBytes)
    , m_format(std::move(format))
    , m_written(std::move(written))
{
    assert(slots >= 1);
    // Each its own block, so that only the pages a chunk fills are ever touched.
    m_buffers.reserve(static_cast<std::size_t>(slots));
    // Thanks to the reserve, emplace_back never grows the vector, so a block just allocated cannot
    // be lost to a failed reallocation.
    for (int s = 0; s < slots; ++s)
        m_buffers.emplace_back(static_cast<char*>(AfxAlloc(chunkBytes)));
    m_sizes.assign(static_cast<std::size_t>(slots), 0);
    m_ready.assign(static_cast<std::size_t>(slots), -1);
}

void COrderedOutput::Deleter::operator()(char* block) const noexcept
{
    AfxFree(block);
}

void COrderedOutput::Release(int32_t count)
{
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        if (count > m_released)
            m_released = count < m_chunks ? count : m_chunks;
    }
    m_changed.notify_all();
}

void COrderedOutput::Stop()
{
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_stopped = true;
    }
    m_changed.notify_all();
}

void COrderedOutput::FormatChunk(int32_t chunk)
{
    // With 3 slots, chunks 1, 4 and 7 share slot 1. Filling it needs no lock: one thread took the
    // chunk, and the slot's earlier text is already written.
    const std::size_t slot = static_cast<std::size_t>(chunk) % m_buffers.size();
    CTextChunk text(m_buffers[slot].get(), m_chunkBytes);
    m_format(chunk, text);
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_sizes[slot] = text.Size();
        m_ready[slot] = chunk;
    }
    m_changed.notify_all();
}

void COrderedOutput::Help()
{
    const auto slots = static_cast<int32_t>(m_buffers.size());
    for (;;) {
        int32_t chunk = 0;
        {
            std::unique_lock<std::mutex> hold(m_lock);
            // A chunk's slot is free once the chunk a round of slots before it is out.
            m_changed.wait(hold, [&] {
                // With 3 slots and 2 chunks written, chunk 4 may be taken, but chunk 5 would
                // overwrite chunk 2, which is still to be written.
                return m_stopped || m_taken >= m_released || m_taken < m_writtenCount + slots;
            });
            if (m_stopped || m_taken >= m_released)
                return;
            chunk = m_taken++;
        }
        FormatChunk(chunk);
    }
}

bool COrderedOutput::Write()
{
    for (int32_t chunk = 0; chunk < m_chunks; ++chunk) {
        const std::size_t slot = static_cast<std::size_t>(chunk) % m_buffers.size();
        bool own = false;
        {
            std::unique_lock<std::mutex> hold(m_lock);
            // Nobody has taken it, and everything taken is out: formatted here, rather
            // than waited for.
            m_changed.wait(hold, [&] {
                return m_stopped || m_ready[slot] == chunk
                    || (m_taken == chunk && chunk < m_released);
            });
            if (m_stopped)
                return false;
            if (m_ready[slot] != chunk) {
                // Taken under the lock the wait returned with, so that no helper can take the same
                // chunk.
                ++m_taken;
                own = true;
            }
        }
        if (own)
            FormatChunk(chunk);
        try {
            m_out.WriteThrough(m_buffers[slot].get(), m_sizes[slot]);
        } catch (...) {
            // Helpers may be waiting for a slot that will not come free any more; without this
            // they would sleep on after the failure.
            Stop();
            throw;
        }
        if (!m_written(chunk)) {
            Stop();
            return false;
        }
        {
            const std::lock_guard<std::mutex> hold(m_lock);
            m_ready[slot] = -1;
            m_writtenCount = chunk + 1;
        }
        m_changed.notify_all();
    }
    return true;
}
