// Veltrano.exe on a large pair, opt-in: Open, Open, Save as a person does it, timed, with
// the program's peak memory. Set VELTRANO_SCALE_SCULPT and VELTRANO_SCALE_UV to the
// inputs (Windows paths), and VELTRANO_SCALE_OUT to where the merged file goes. The run
// passes when the file is written, or when the program reports that memory ran out and
// leaves no file behind.
#include "app_driver.h"

#include "app/res/resource.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Setting(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(VeltranoAtScale, OpenOpenSave)
{
    const std::string sculpt = Setting("VELTRANO_SCALE_SCULPT");
    const std::string uv = Setting("VELTRANO_SCALE_UV");
    const std::string out = Setting("VELTRANO_SCALE_OUT");
    if (sculpt.empty() || uv.empty() || out.empty())
        GTEST_SKIP() << "set VELTRANO_SCALE_SCULPT, VELTRANO_SCALE_UV and VELTRANO_SCALE_OUT";
    ::DeleteFileA(out.c_str());

    AppDriver app(ProgramPath());
    const auto start = std::chrono::steady_clock::now();
    app.Press(IDC_OPEN_SCULPT);
    app.ChooseFile("Import Obj", sculpt);
    const double sculptDone = SecondsSince(start);
    app.Press(IDC_OPEN_UV);
    app.ChooseFile("Import Obj", uv);
    const double uvDone = SecondsSince(start);
    ASSERT_TRUE(app.IsEnabled(IDC_SAVE)) << "both inputs loaded";
    app.Press(IDC_SAVE);
    app.ChooseFile("Export Obj", out);
    const BoxContents box = app.AnswerBox();
    const double saveDone = SecondsSince(start);

    PROCESS_MEMORY_COUNTERS memory {};
    memory.cb = sizeof memory;
    ASSERT_TRUE(::GetProcessMemoryInfo(app.Process(), &memory, sizeof memory));
    std::printf("open sculpt done at %.1f s, open UV source at %.1f s, save at %.1f s "
                "(file requests included)\npeak working set %.0f MB, peak private bytes %.0f MB\n"
                "box: %s / %s\n",
        sculptDone, uvDone, saveDone, memory.PeakWorkingSetSize / 1e6,
        memory.PeakPagefileUsage / 1e6, box.caption.c_str(), box.text.c_str());
    const bool written = box.text == "Ok!\nTry to import it in ZBrush...";
    const bool outOfMemory = box.text == "Out of memory.";
    EXPECT_TRUE(written || outOfMemory) << box.text;
    EXPECT_EQ(FileExists(out), written);
    EXPECT_EQ(app.Close(), 0u);
}

} // namespace
