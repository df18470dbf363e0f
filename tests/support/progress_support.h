// A progress sink for the conversion tests: records every call, notes calls that overlap,
// and at the first report of a chosen stage asks the conversion to stop (or does what it
// was told to do there instead).
#pragma once

#include "common/conversion_control.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class CRecordingProgress final : public CConversionProgress {
public:
    struct Call {
        ConversionStage stage;
        double fraction;
    };

    // At the first report of `at`, runs `act`, or sets the cancel flag when there is none.
    explicit CRecordingProgress(
        std::optional<ConversionStage> at = std::nullopt, std::function<void()> act = {})
        : m_at(at)
        , m_act(std::move(act))
    {
    }

    void Report(ConversionStage stage, double fraction) noexcept override;

    // The sink and the cancel flag, for the conversion.
    ConversionControl Control() { return { this, &m_cancel }; }
    // Once the conversion has returned.
    const std::vector<Call>& Calls() const { return m_calls; }
    bool Overlapped() const { return m_overlapped; }
    bool CancelAsked() const { return m_cancel.load(); }

    // Succeeds when no two calls overlapped, stages never went back, fractions lay in
    // [0, 1] and never went down within a stage, and every stage that began before the
    // last one ended at 1; with `whole`, every stage came and the last call was 1 of kWrite.
    ::testing::AssertionResult Orderly(bool whole) const;

    std::atomic<bool> m_cancel { false };

private:
    std::optional<ConversionStage> m_at;
    std::function<void()> m_act;
    bool m_acted = false;
    std::vector<Call> m_calls;
    std::atomic<bool> m_inside { false };
    bool m_overlapped = false;
};
