// A few threads kept for the length of one stage, that run numbered chunks of work on
// every core. Each chunk writes only what is its own (its slot of a result array, its own
// range of an output), so what the chunks produce never depends on how many threads ran
// them or in which order they finished.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CChunkPool {
public:
    // Starts threads - 1 helpers beside the calling thread (threads below 1 count as 1).
    // Helpers that cannot be started (no thread left, no memory for one) are gone without
    // a word: their share then runs on the threads that are there, at worst the caller's.
    explicit CChunkPool(int threads);
    // Stops and joins the helpers.
    ~CChunkPool();
    CChunkPool(const CChunkPool&) = delete;
    CChunkPool& operator=(const CChunkPool&) = delete;

    // The threads that run chunks, the caller's included: at least 1.
    int Threads() const { return static_cast<int>(m_helpers.size()) + 1; }

    // Calls work(i) once for every i in [0, chunks), on the helpers and the calling
    // thread, and returns when every call has returned. Not reentrant: work must not call
    // Run. When calls raise, the chunks not started yet are passed over, and the failure
    // of the lowest-numbered chunk that raised is raised again here.
    void Run(int chunks, const std::function<void(int)>& work);

private:
    void Serve();
    void RunChunks();

    std::vector<std::thread> m_helpers;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    // Guarded by m_lock.
    const std::function<void(int)>* m_work = nullptr;
    uint64_t m_round = 0;
    int m_chunks = 0;
    int m_next = 0;
    int m_running = 0;
    bool m_stopping = false;
    int m_failedChunk = -1;
    std::exception_ptr m_failure;
};
