// A thread of a window's own for its long work, so that the window's thread stays free to
// answer its messages: tasks run one after another, in the order given. A task tells the
// window it has ended by posting a message of its own; it must not raise.
//
// When no thread can be had (none left, or no memory for one), each task runs at once on
// the caller's thread, as CSideTask does: slower to answer, but never a path of its own.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class CWorkerThread {
public:
    CWorkerThread() = default;
    // Waits for the task running, if any; tasks not yet started are dropped.
    ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Runs `task` after every task given before it. The thread starts with the first task.
    void Post(std::function<void()> task);

private:
    void Loop();

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_bStopping = false;
    std::thread m_thread;
};
