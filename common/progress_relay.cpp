/*
 * Merges progress reports from several threads into one ordered sequence of sink calls. Report
 * records the highest fraction per stage, and PassOn, run under the same lock, decides what the
 * sink hears now.
 */
#include "common/progress_relay.h"

#include <cassert>

CProgressRelay::CProgressRelay(const ConversionControl& control)
    : m_sink(control.progress)
    , m_cancel(control.cancel)
{
}

bool CProgressRelay::Report(ConversionStage stage, double fraction) noexcept
{
    const auto s = static_cast<int>(stage);
    assert(s >= 0 && s < kStages);
    if (m_sink != nullptr) {
        // NaN goes to 0 with the rest of what lies below.
        const double clamped = fraction >= 1.0 ? 1.0 : (fraction > 0.0 ? fraction : 0.0);
        const std::lock_guard<std::mutex> hold(m_lock);
        if (s >= m_current && clamped > m_held[s]) {
            m_held[s] = clamped;
            PassOn(Clock::now());
        }
    }
    return !Cancelled();
}

void CProgressRelay::Restart(ConversionStage stage) noexcept
{
    const auto s = static_cast<int>(stage);
    assert(s >= 0 && s < kStages);
    const std::lock_guard<std::mutex> hold(m_lock);
    // Falls back to what the sink last saw, not to -1, so a rerun stays silent until it passes
    // that fraction.
    if (s >= m_current)
        m_held[s] = m_shown[s];
}

void CProgressRelay::Complete() noexcept
{
    for (int s = 0; s < kStages; ++s)
        Report(static_cast<ConversionStage>(s), 1.0);
}

void CProgressRelay::PassOn(Clock::time_point now)
{
    // Goes on past an ended stage to release reports held behind it: if kReadUv reached 1 while
    // kReadSculpt was at 0.5, the report that ends kReadSculpt sends both ends.
    while (m_current < kStages) {
        const int s = m_current;
        const double held = m_held[s];
        const bool begins = m_shown[s] < 0.0;
        const bool ends = held >= 1.0;
        if (held > m_shown[s] && (begins || ends || now - m_lastCall >= kInterval)) {
            m_shown[s] = held;
            m_lastCall = now;
            m_sink->Report(static_cast<ConversionStage>(s), held);
        }
        if (!ends)
            return;
        ++m_current;
    }
}
