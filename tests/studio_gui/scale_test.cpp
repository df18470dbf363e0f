// VeltranoStudio.exe on a large pair, opt-in, for bench/studio-windows.sh: started with
// the three paths, Convert pressed, and measured as a person would notice it: the time
// from the press to the summary and to the picture, the longest the window kept a message
// waiting meanwhile, and the program's peak memory. Set VELTRANO_SCALE_SCULPT,
// VELTRANO_SCALE_UV and VELTRANO_SCALE_OUT (Windows paths); VELTRANO_SCALE_PLAIN=1 runs the
// plain mode, VELTRANO_SCALE_HOLD=SECONDS keeps the window open that long once the picture
// is shown (for a screenshot), VELTRANO_SCALE_GAPS=0 leaves out the messages that measure
// the window's answers (they cost the run a core's share on a busy machine, so the time is
// best taken without them); VELTRANO_SCALE_VIEW=1 then times the picture's redraw after a
// notch of the wheel and after a turn of the model. Nothing here is a timed test: it measures and
// prints.
#include "studio_driver.h"

#include "studio/res/resource.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::string Setting(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Sends WM_NULL to the window every few milliseconds from a thread of its own and keeps
// the longest wait for the answer.
class AnswerGaps {
public:
    explicit AnswerGaps(HWND window)
        : m_thread([this, window] { Ping(window); })
    {
    }
    ~AnswerGaps() { Stop(); }
    AnswerGaps(const AnswerGaps&) = delete;
    AnswerGaps& operator=(const AnswerGaps&) = delete;

    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // From now on: what came before (the first message from a new thread sets up its
    // queue) is not the window's doing.
    void Restart()
    {
        m_worstMs = 0.0;
        m_pings = 0;
    }
    double WorstMs() const { return m_worstMs; }
    long Pings() const { return m_pings; }

private:
    void Ping(HWND window)
    {
        while (!m_stop) {
            const auto sent = std::chrono::steady_clock::now();
            DWORD_PTR ignored = 0;
            ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &ignored);
            const double ms
                = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent)
                      .count();
            m_worstMs = std::max(m_worstMs.load(), ms);
            ++m_pings;
            std::this_thread::sleep_for(2ms);
        }
    }

    std::atomic<bool> m_stop { false };
    std::atomic<double> m_worstMs { 0.0 };
    std::atomic<long> m_pings { 0 };
    std::thread m_thread;
};

TEST(StudioAtScale, Convert)
{
    const std::string sculpt = Setting("VELTRANO_SCALE_SCULPT");
    const std::string uv = Setting("VELTRANO_SCALE_UV");
    const std::string out = Setting("VELTRANO_SCALE_OUT");
    if (sculpt.empty() || uv.empty() || out.empty())
        GTEST_SKIP() << "set VELTRANO_SCALE_SCULPT, VELTRANO_SCALE_UV and VELTRANO_SCALE_OUT";
    const bool plain = Setting("VELTRANO_SCALE_PLAIN") == "1";
    const int hold = std::atoi(Setting("VELTRANO_SCALE_HOLD").c_str());

    StudioDriver studio({ sculpt, uv, out });
    if (plain)
        studio.Click(IDC_KEEP_EVERYTHING);
    std::optional<AnswerGaps> gaps;
    if (Setting("VELTRANO_SCALE_GAPS") != "0")
        gaps.emplace(studio.Main());
    // Once the window has settled after its start: only the run is measured.
    ::Sleep(500);
    if (gaps)
        gaps->Restart();
    const auto start = std::chrono::steady_clock::now();
    studio.Click(IDC_CONVERT);
    const bool quiet = studio.WaitUntilIdle();
    const double converted = SecondsSince(start);
    std::string box;
    double drawn = 0.0;
    if (quiet) {
        studio.WaitForPicture();
        drawn = SecondsSince(start);
    } else {
        box = studio.App().AnswerBox().text;
    }
    if (gaps)
        gaps->Stop();

    PROCESS_MEMORY_COUNTERS memory {};
    memory.cb = sizeof memory;
    ASSERT_TRUE(::GetProcessMemoryInfo(studio.App().Process(), &memory, sizeof memory));
    std::printf("converted in %.2f s (Convert to summary), picture at %.2f s\n"
                "worst answer gap %.1f ms over %ld messages\n"
                "peak working set %.0f MB, peak private bytes %.0f MB\n"
                "summary: %s\nbox: %s\n",
        converted, drawn, gaps ? gaps->WorstMs() : 0.0, gaps ? gaps->Pings() : 0L,
        static_cast<double>(memory.PeakWorkingSetSize) / 1e6,
        static_cast<double>(memory.PeakPagefileUsage) / 1e6, studio.Text(IDC_SUMMARY).c_str(),
        box.c_str());
    if (quiet && Setting("VELTRANO_SCALE_VIEW") == "1") {
        // The picture as the user looks at it: a notch of the wheel, and a turn let go,
        // each timed from the message to the picture drawn for the area (median of 5).
        const RECT area = studio.PictureArea();
        const POINT front = { area.right / 3 + (area.right - area.right / 3) / 4, area.bottom / 2 };
        std::vector<double> wheel;
        std::vector<double> turn;
        for (int i = 0; i < 5; ++i) {
            auto begin = std::chrono::steady_clock::now();
            studio.WheelOnPicture(front, i % 2 == 0 ? 1 : -1);
            studio.WaitForPicture();
            wheel.push_back(SecondsSince(begin) - 0.1);
            studio.DragOnPicture(front, { front.x + 40, front.y + 10 }, 4);
            begin = std::chrono::steady_clock::now();
            studio.WaitForPicture();
            turn.push_back(SecondsSince(begin) - 0.1);
        }
        std::sort(wheel.begin(), wheel.end());
        std::sort(turn.begin(), turn.end());
        std::printf("picture %ldx%ld: a wheel notch redrawn in %.3f s, a turn let go in %.3f s\n",
            static_cast<long>(area.right), static_cast<long>(area.bottom), wheel[2], turn[2]);
    }
    if (hold > 0)
        ::Sleep(static_cast<DWORD>(hold) * 1000);
    EXPECT_EQ(studio.App().Close(), 0u);
}

} // namespace
