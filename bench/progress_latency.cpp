// How smoothly a conversion reports and how soon it stops when asked, on one pair: one
// run with a recording sink (calls per stage, the longest stretch without a call), then
// for each stage runs asked to stop at its first report and halfway through it, timed
// from the request to the return. Prints Markdown rows.
//
//   veltrano-progress [--preserve] [--topology] [--calls-only] [--sweep N [--between FROM TO]]
//                     SCULPT.obj UV.obj OUT.obj
// (--calls-only: the recording run alone, without the runs asked to stop; --sweep N: N
// more runs, asked to stop from another thread at N moments spread evenly over the
// recording run's length, or over FROM to TO milliseconds into the run, wherever the
// conversion then is, the closing sync included)
#include "conversion/conversion.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

const char* StageName(int stage)
{
    static const char* const kNames[] = { "read sculpt", "read UV file", "match", "write" };
    return kNames[stage];
}

// Records every call; when told a stage and a fraction, sets the cancel flag at the first
// report of that stage that reaches the fraction.
class CRecorder final : public CConversionProgress {
public:
    struct Call {
        Clock::time_point at;
        int stage;
        double fraction;
    };

    CRecorder(int stopStage, double stopAt)
        : m_stopStage(stopStage)
        , m_stopAt(stopAt)
    {
    }

    void Report(ConversionStage stage, double fraction) noexcept override
    {
        const auto s = static_cast<int>(stage);
        m_lastStage.store(s, std::memory_order_relaxed);
        m_lastFraction.store(fraction, std::memory_order_relaxed);
        m_calls.push_back({ Clock::now(), s, fraction });
        if (s == m_stopStage && fraction >= m_stopAt && !m_cancel.load()) {
            m_stoppedAt = Clock::now();
            m_cancel.store(true);
        }
    }

    std::vector<Call> m_calls;
    std::atomic<bool> m_cancel { false };
    Clock::time_point m_stoppedAt {};
    // The stage of the latest report, for a stop asked from another thread.
    std::atomic<int> m_lastStage { -1 };
    std::atomic<double> m_lastFraction { 0.0 };

private:
    int m_stopStage;
    double m_stopAt;
};

struct Run {
    ConversionStatus status;
    Clock::time_point end;
};

// --topology: the keep-everything mode with the mesh followed, as the window runs it by
// default. Set once from the arguments.
bool followMesh = false;

Run Convert(bool preserve, const std::vector<std::string>& paths, CRecorder& recorder)
{
    recorder.m_calls.reserve(1 << 16);
    const ConversionControl control { &recorder, &recorder.m_cancel };
    ConversionJob job;
    job.mode = preserve ? ConversionMode::kPreserve : ConversionMode::kPlain;
    job.sculptPath = paths[0];
    job.uvPath = paths[1];
    job.outPath = paths[2];
    job.topology = preserve && followMesh;
    CConversionResult result;
    RunConversion(job, control, result);
    return { result.End().status, Clock::now() };
}

const char* OutcomeName(ConversionStatus status)
{
    return status == ConversionStatus::kCancelled ? "cancelled"
        : status == ConversionStatus::kWritten    ? "written"
                                                  : "failed";
}

// Runs asked to stop from another thread at `count` moments spread over `length`; prints a
// row each and the slowest return.
void Sweep(bool preserve, const std::vector<std::string>& paths, int count, Clock::duration from,
    Clock::duration to)
{
    std::printf("\n| asked to stop at (ms) | latest report | returned after (ms) | "
                "outcome |\n|---|---|---|---|\n");
    double slowest = 0.0;
    for (int k = 1; k <= count; ++k) {
        CRecorder stopper(-1, 2.0);
        const Clock::duration after = from + (to - from) * k / (count + 1);
        Clock::time_point askedAt {};
        int stage = -1;
        double fraction = 0.0;
        const Clock::time_point start = Clock::now();
        std::thread asker([&] {
            std::this_thread::sleep_until(start + after);
            stage = stopper.m_lastStage.load(std::memory_order_relaxed);
            fraction = stopper.m_lastFraction.load(std::memory_order_relaxed);
            askedAt = Clock::now();
            stopper.m_cancel.store(true);
        });
        const Run stopped = Convert(preserve, paths, stopper);
        asker.join();
        // A run that ended before the request has nothing to time.
        const bool timed = stopped.end > askedAt;
        const double ms = timed ? Ms(stopped.end - askedAt) : 0.0;
        if (timed && stopped.status == ConversionStatus::kCancelled)
            slowest = std::max(slowest, ms);
        char returned[32] = "-";
        if (timed)
            std::snprintf(returned, sizeof returned, "%.1f", ms);
        std::printf("| %.0f | %s %.3f | %s | %s |\n", Ms(after), stage < 0 ? "-" : StageName(stage),
            fraction, returned, OutcomeName(stopped.status));
    }
    std::printf("\nslowest return of a cancelled run: %.1f ms\n", slowest);
}

} // namespace

int main(int argc, char** argv)
{
    bool preserve = false;
    bool callsOnly = false;
    int sweep = 0;
    double fromMs = -1.0;
    double toMs = -1.0;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--preserve") == 0)
            preserve = true;
        else if (std::strcmp(argv[i], "--topology") == 0)
            followMesh = true;
        else if (std::strcmp(argv[i], "--calls-only") == 0)
            callsOnly = true;
        else if (std::strcmp(argv[i], "--sweep") == 0 && i + 1 < argc)
            sweep = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--between") == 0 && i + 2 < argc) {
            fromMs = std::atof(argv[++i]);
            toMs = std::atof(argv[++i]);
        } else
            paths.emplace_back(argv[i]);
    }
    if (paths.size() != 3 || sweep < 0 || fromMs > toMs) {
        std::fputs("usage: veltrano-progress [--preserve] [--topology] [--calls-only] [--sweep N "
                   "[--between "
                   "FROM TO]] SCULPT.obj UV.obj OUT.obj\n",
            stderr);
        return 2;
    }

    CRecorder recorder(-1, 2.0);
    const Clock::time_point start = Clock::now();
    const Run run = Convert(preserve, paths, recorder);
    if (run.status != ConversionStatus::kWritten) {
        std::fputs("the conversion did not write its output\n", stderr);
        return 1;
    }
    // Where the longest stretch lies: the fractions of the calls before and after it (-1
    // for a call of an earlier stage, or the start).
    std::printf("| stage | calls | longest stretch without a call (ms) | between fractions |\n"
                "|---|---|---|---|\n");
    Clock::time_point last = start;
    double lastFraction = -1.0;
    for (int stage = 0; stage < 4; ++stage) {
        int calls = 0;
        double longest = 0.0;
        double from = -1.0;
        double to = -1.0;
        for (const CRecorder::Call& call : recorder.m_calls) {
            if (call.stage != stage)
                continue;
            ++calls;
            if (Ms(call.at - last) > longest) {
                longest = Ms(call.at - last);
                from = lastFraction;
                to = call.fraction;
            }
            last = call.at;
            lastFraction = call.fraction;
        }
        std::printf(
            "| %s | %d | %.1f | %.3f to %.3f |\n", StageName(stage), calls, longest, from, to);
        lastFraction = -1.0;
    }
    std::printf("| (after the last call) | | %.1f |\n", Ms(run.end - last));
    std::printf("\nwhole run: %.0f ms\n", Ms(run.end - start));
    // What a progress bar that moves at an even pace gives each stage: the share of the
    // run from the stage's first report to the next stage's (the first from the start, the
    // last to the end), as the front end sees the reports, one stage after another.
    Clock::time_point stageStart = start;
    std::printf("stage shares of the run:");
    for (int stage = 0; stage < 4; ++stage) {
        Clock::time_point next = run.end;
        for (const CRecorder::Call& call : recorder.m_calls) {
            if (call.stage > stage) {
                next = call.at;
                break;
            }
        }
        std::printf(" %.3f", Ms(next - stageStart) / Ms(run.end - start));
        stageStart = next;
    }
    std::printf("\n\n");
    if (callsOnly)
        return 0;
    if (sweep > 0) {
        const auto ms = [](double v) {
            return std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double, std::milli>(v));
        };
        if (fromMs < 0.0)
            Sweep(preserve, paths, sweep, {}, run.end - start);
        else
            Sweep(preserve, paths, sweep, ms(fromMs), ms(toMs));
        return 0;
    }

    std::printf("| asked to stop | returned after (ms) | outcome |\n|---|---|---|\n");
    for (int stage = 0; stage < 4; ++stage) {
        for (const double at : { 0.0, 0.5 }) {
            CRecorder stopper(stage, at);
            const Run stopped = Convert(preserve, paths, stopper);
            const bool asked = stopper.m_cancel.load();
            char after[32] = "-";
            if (asked)
                std::snprintf(after, sizeof after, "%.1f", Ms(stopped.end - stopper.m_stoppedAt));
            std::printf("| %s, %s | %s | %s |\n", StageName(stage),
                at == 0.0 ? "first report" : "halfway", after, OutcomeName(stopped.status));
        }
    }
    return 0;
}
