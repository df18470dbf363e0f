// How far face matching has got, for a writer that follows it on another core: the
// matcher publishes how many leading faces are settled, the writer waits for more.
#pragma once

#include "common/match_progress.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

class CSettledFaces final : public CMatchProgress {
public:
    // Faces [0, count) have their partner for good; count never goes down.
    void Settled(int32_t count) override;
    // No more faces will settle (the matching raised): wakes the writer for good.
    void Abandon();
    // Waits until more than `written` faces are settled and returns how many are, or -1
    // once the matching was abandoned. The partners of the faces it reports can be read.
    int32_t WaitBeyond(int32_t written);

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int32_t m_settled = 0;
    bool m_abandoned = false;
    bool m_waiting = false;
};
