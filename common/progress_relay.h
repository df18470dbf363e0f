// The one place a conversion's progress goes through on its way to the front end's sink,
// from whichever threads the work runs on, and where the work learns that it is to stop.
// Readers, matchers and writers are handed a CStageMeter for their stage and report through
// it once per block or chunk of work, never from an inner loop.
#pragma once

#include "common/conversion_control.h"

#include <atomic>
#include <cassert>
#include <chrono>
#include <cstdint>
#include <mutex>

class CProgressRelay {
public:
    static constexpr int kStages = 4;

    // Both members of `control` may be null; they must outlive the relay.
    explicit CProgressRelay(const ConversionControl& control);
    CProgressRelay(const CProgressRelay&) = delete;
    CProgressRelay& operator=(const CProgressRelay&) = delete;

    // `stage` has got `fraction` of the way (clamped to [0, 1]); a stage ends when it
    // reports 1. From any thread. Passed on to the sink at once when it begins or ends a
    // stage, otherwise only once a few milliseconds have gone by since the last call, so
    // that a fast stage does not flood the front end. Reports of a stage after the first one
    // not yet ended are held back and passed on when every stage before it has ended;
    // reports of an ended stage, and fractions below one already passed on, are dropped.
    // Returns false once the front end asked to stop.
    bool Report(ConversionStage stage, double fraction) noexcept;
    // Whether the front end asked to stop; cheap enough to ask per chunk of work.
    bool Cancelled() const noexcept
    {
        return m_cancel != nullptr && m_cancel->load(std::memory_order_relaxed);
    }
    // `stage` runs again from its start: what it reported but was not passed on yet is
    // forgotten, so that the rerun's fractions count.
    void Restart(ConversionStage stage) noexcept;
    // The conversion is done: every stage not ended yet ends now, in order.
    void Complete() noexcept;

private:
    using Clock = std::chrono::steady_clock;
    // A bar redrawn this often moves smoothly; the sink is not called more often.
    static constexpr Clock::duration kInterval = std::chrono::milliseconds(4);

    void PassOn(Clock::time_point now);

    CConversionProgress* m_sink;
    const std::atomic<bool>* m_cancel;
    std::mutex m_lock;
    // The first stage that has not ended; kStages once all have.
    int m_current = 0;
    // Per stage: the highest fraction reported, and the one last passed on; -1 for none.
    double m_held[kStages] = { -1.0, -1.0, -1.0, -1.0 };
    double m_shown[kStages] = { -1.0, -1.0, -1.0, -1.0 };
    Clock::time_point m_lastCall {};
};

// One stage's side of the relay, handed to the piece of work that makes up the stage. A
// default-constructed meter reports nowhere and never asks to stop.
class CStageMeter {
public:
    CStageMeter() = default;
    CStageMeter(CProgressRelay& relay, ConversionStage stage)
        : m_relay(&relay)
        , m_stage(stage)
    {
    }

    // Tells how far the work has got (0 to 1, never going down); false when it is to stop.
    // Called once per block or chunk: it may take a lock.
    bool Report(double fraction) const noexcept
    {
        assert(fraction >= 0.0 && fraction <= 1.0);
        return m_relay == nullptr || m_relay->Report(m_stage, m_from + m_span * fraction);
    }
    // Whether the work is to stop, without a report.
    bool Stopped() const noexcept { return m_relay != nullptr && m_relay->Cancelled(); }
    // The meter of a piece of the work that takes it from `from` to `to` of the way.
    CStageMeter Span(double from, double to) const noexcept
    {
        assert(from >= 0.0 && from <= to && to <= 1.0);
        CStageMeter span = *this;
        span.m_from = m_from + m_span * from;
        span.m_span = m_span * (to - from);
        return span;
    }

private:
    CProgressRelay* m_relay = nullptr;
    ConversionStage m_stage = ConversionStage::kReadSculpt;
    double m_from = 0.0;
    double m_span = 1.0;
};

// Items per chunk of a metered loop: a fraction of a millisecond's work for the loops of
// the index builds, so that a request to stop is seen soon while asking costs nothing.
inline constexpr int32_t kMeteredChunk = 1 << 16;

// Runs work(from, to) over [0, count) in chunks of `chunk` items, in order, telling `meter`
// after each how far it has got; false as soon as it asks to stop.
template <class Work>
bool MeteredChunks(
    int32_t count, const CStageMeter& meter, Work&& work, int32_t chunk = kMeteredChunk)
{
    assert(count >= 0 && chunk > 0);
    for (int32_t from = 0; from < count;) {
        const int32_t to = count - from > chunk ? from + chunk : count;
        work(from, to);
        if (!meter.Report(static_cast<double>(to) / count))
            return false;
        from = to;
    }
    return true;
}

// The same from the back: the last chunk first.
template <class Work>
bool MeteredChunksBackwards(int32_t count, const CStageMeter& meter, Work&& work)
{
    assert(count >= 0);
    for (int32_t to = count; to > 0;) {
        const int32_t from = to > kMeteredChunk ? to - kMeteredChunk : 0;
        work(from, to);
        if (!meter.Report(static_cast<double>(count - from) / count))
            return false;
        to = from;
    }
    return true;
}
