/*
 * Logs progress reports as they arrive, fires one action or cancellation at a chosen stage, and
 * afterwards judges the logged sequence. The log has no lock, so it should be read only once
 * reporting has finished.
 */
#include "support/progress_support.h"

void CRecordingProgress::Report(ConversionStage stage, double fraction) noexcept
{
    // A true old value means another Report is still running. This only detects the overlap and
    // does not hold the second caller back.
    if (m_inside.exchange(true))
        m_overlapped = true;
    m_calls.push_back({ stage, fraction });
    if (m_at == stage && !m_acted) {
        // Set before acting, so later reports of the same stage do not act again.
        m_acted = true;
        if (m_act)
            m_act();
        else
            m_cancel.store(true);
    }
    m_inside.store(false);
}

::testing::AssertionResult CRecordingProgress::Orderly(bool whole) const
{
    if (m_overlapped)
        return ::testing::AssertionFailure() << "two calls overlapped";
    for (std::size_t i = 0; i < m_calls.size(); ++i) {
        const Call& call = m_calls[i];
        // Written as a negated range test so that NaN fails too.
        if (!(call.fraction >= 0.0 && call.fraction <= 1.0))
            return ::testing::AssertionFailure() << "call " << i << ": fraction " << call.fraction;
        if (i == 0)
            continue;
        const Call& before = m_calls[i - 1];
        if (call.stage < before.stage)
            return ::testing::AssertionFailure() << "call " << i << ": the stage went back";
        // Repeats fail as well: 0.5 after 0.5 in one stage is an error.
        if (call.stage == before.stage && call.fraction <= before.fraction)
            return ::testing::AssertionFailure()
                << "call " << i << ": " << call.fraction << " after " << before.fraction;
        if (call.stage != before.stage && before.fraction != 1.0)
            return ::testing::AssertionFailure()
                << "call " << i << ": a stage began before the one before it ended";
    }
    if (!whole)
        return ::testing::AssertionSuccess();
    int stages = 0;
    // Counts runs of equal stages. Stages are known not to go back by now, so four runs mean four
    // different stages. An empty log gives 0 and returns before front() is reached.
    for (std::size_t i = 0; i < m_calls.size(); ++i)
        stages += i == 0 || m_calls[i].stage != m_calls[i - 1].stage ? 1 : 0;
    if (stages != 4 || m_calls.front().stage != ConversionStage::kReadSculpt)
        return ::testing::AssertionFailure() << "not every stage was told";
    if (m_calls.back().stage != ConversionStage::kWrite || m_calls.back().fraction != 1.0)
        return ::testing::AssertionFailure() << "the last call was not 1 of the write";
    return ::testing::AssertionSuccess();
}
