/*
 * Tasks go through a queue guarded by m_lock: Post appends, Loop takes from the front, and the
 * destructor raises the stop flag and joins.
 */
#include "framework/gui/worker_thread.h"

#include <utility>

CWorkerThread::~CWorkerThread()
{
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_bStopping = true;
        m_tasks.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CWorkerThread::Post(std::function<void()> task)
{
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_tasks.push_back(std::move(task));
    }
    // m_thread is read outside the lock, so Post calls must not overlap one another.
    if (!m_thread.joinable()) {
        try {
            m_thread = std::thread([this] { Loop(); });
        } catch (...) {
            // No thread: what is queued runs here and now.
            std::deque<std::function<void()>> tasks;
            {
                // Emptied under the lock but run after its release, so a task may itself call
                // Post.
                const std::lock_guard<std::mutex> lock(m_lock);
                tasks.swap(m_tasks);
            }
            for (auto& queued : tasks)
                queued();
            return;
        }
    }
    m_wake.notify_one();
}

void CWorkerThread::Loop()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return m_bStopping || !m_tasks.empty(); });
            // Checked before the queue, so stopping wins over waiting tasks.
            if (m_bStopping)
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // Runs unlocked, so Post never waits for a long task.
        task();
    }
}
