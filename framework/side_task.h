// Work on a second core, with a fallback: when no thread can be started (none left, or
// no memory for one) the work runs right away on the caller's thread, so callers never
// need a path of their own for that case.
#pragma once

#include <exception>
#include <thread>
#include <utility>

class CSideTask {
public:
    template <class Work> explicit CSideTask(Work work)
    {
        auto guarded = [this, work = std::move(work)]() mutable {
            try {
                work();
            } catch (...) {
                m_failure = std::current_exception();
            }
        };
        try {
            m_thread = std::thread(guarded);
        } catch (...) {
            guarded();
        }
    }
    // Waits; a failure nobody asked for is dropped, since this may run during unwinding.
    ~CSideTask() { Join(); }
    CSideTask(const CSideTask&) = delete;
    CSideTask& operator=(const CSideTask&) = delete;

    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    // Joins, then raises again whatever the work raised.
    void Rethrow()
    {
        Join();
        if (m_failure)
            std::rethrow_exception(std::exchange(m_failure, nullptr));
    }

private:
    std::thread m_thread;
    std::exception_ptr m_failure;
};
