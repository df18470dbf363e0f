#include "common/settled_faces.h"

void CSettledFaces::Settled(int32_t count)
{
    bool wake = false;
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_settled = count;
        wake = m_waiting;
    }
    // Most of the time the writer is busy with faces it already has; the wake-up call is
    // made only when it sleeps.
    if (wake)
        m_changed.notify_one();
}

void CSettledFaces::Abandon()
{
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_abandoned = true;
    }
    m_changed.notify_one();
}

int32_t CSettledFaces::WaitBeyond(int32_t written)
{
    std::unique_lock<std::mutex> hold(m_lock);
    m_waiting = true;
    m_changed.wait(hold, [&] { return m_abandoned || m_settled > written; });
    m_waiting = false;
    return m_abandoned ? -1 : m_settled;
}
