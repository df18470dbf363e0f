/*
 * Hands out numbered chunks, one at a time from a shared counter, to waiting helper threads and to
 * the thread that calls Run. Run publishes a round under m_lock and wakes the helpers; Serve
 * notices the new round number, and RunChunks takes chunks until none is left. Run returns only
 * when no chunk is still running, so the caller's function object outlives its use.
 */
#include "framework/chunk_pool.h"

#include <cassert>
#include <utility>

CChunkPool::CChunkPool(int threads)
{
    try {
        m_helpers.reserve(threads > 1 ? static_cast<std::size_t>(threads - 1) : 0);
    } catch (...) {
        return;
    }
    // Counts from 1 because the calling thread works too: 4 threads make 3 helpers, 1 or 0 make
    // none.
    for (int i = 1; i < threads; ++i) {
        try {
            m_helpers.emplace_back([this] { Serve(); });
        } catch (...) {
            break;
        }
    }
}

CChunkPool::~CChunkPool()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& helper : m_helpers)
        helper.join();
}

void CChunkPool::Run(int chunks, const std::function<void(int)>& work)
{
    if (chunks <= 0)
        return;
    if (m_helpers.empty() || chunks == 1) {
        // Straight on the calling thread, as the helpers would have run them.
        for (int i = 0; i < chunks; ++i)
            work(i);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        assert(m_work == nullptr);
        m_work = &work;
        m_chunks = chunks;
        m_next = 0;
        m_failedChunk = -1;
        m_failure = nullptr;
        ++m_round;
    }
    m_wake.notify_all();
    RunChunks();
    std::unique_lock<std::mutex> lock(m_lock);
    // An exhausted counter is not enough: the last chunks may be handed out but still running.
    m_done.wait(lock, [this] { return m_next >= m_chunks && m_running == 0; });
    m_work = nullptr;
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
}

void CChunkPool::RunChunks()
{
    std::unique_lock<std::mutex> lock(m_lock);
    while (m_work != nullptr && m_next < m_chunks) {
        const int chunk = m_next++;
        const std::function<void(int)>& work = *m_work;
        ++m_running;
        lock.unlock();
        std::exception_ptr failure;
        try {
            work(chunk);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        --m_running;
        if (failure) {
            // Running chunks may fail in any order: if 5 raises before 3, the failure of 3
            // replaces it.
            if (m_failedChunk < 0 || chunk < m_failedChunk) {
                m_failedChunk = chunk;
                m_failure = failure;
            }
            // Nothing more is started once a chunk failed.
            m_next = m_chunks;
        }
    }
    if (m_next >= m_chunks && m_running == 0)
        m_done.notify_all();
}

void CChunkPool::Serve()
{
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        // Comparing rounds keeps a helper that found no chunk left from looping while m_work is
        // still set.
        m_wake.wait(lock, [&] { return m_stopping || (m_round != seen && m_work != nullptr); });
        if (m_stopping)
            return;
        seen = m_round;
        lock.unlock();
        RunChunks();
        lock.lock();
    }
}
