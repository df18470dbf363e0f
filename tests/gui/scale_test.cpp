// Veltrano.exe on a large pair, opt-in: Open, Open, Save as a person does it, timed, with
// the program's peak memory. Set VELTRANO_SCALE_SCULPT and VELTRANO_SCALE_UV to the
// inputs (Windows paths), and VELTRANO_SCALE_OUT to where the merged file goes; a file
// already there is replaced through the overwrite prompt, as a person would. The run
// passes when the file is written, or when the program reports that memory ran out, at
// whichever step that happens, and leaves the target as it was.
#include "app_driver.h"

#include "app/res/resource.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;

const char kSavedText[] = "Ok!\nTry to import it in ZBrush...";
const char kOutOfMemoryText[] = "Out of memory.";

std::string Setting(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Loading or saving a big pair keeps the dialog busy for minutes under emulation, longer
// than one of the driver's message waits: wait until it answers again.
void WaitUntilResponsive(const AppDriver& app)
{
    const auto deadline = std::chrono::steady_clock::now() + 30min;
    DWORD_PTR ignored = 0;
    while (::SendMessageTimeoutA(app.MainDialog(), WM_NULL, 0, 0, SMTO_NORMAL, 60000, &ignored) == 0
        && std::chrono::steady_clock::now() < deadline) { }
}

// The box a step ended with, if it showed one.
std::optional<BoxContents> BoxAfterStep(AppDriver& app)
{
    WaitUntilResponsive(app);
    if (app.NoBoxShown())
        return std::nullopt;
    return app.AnswerBox();
}

TEST(VeltranoAtScale, OpenOpenSave)
{
    const std::string sculpt = Setting("VELTRANO_SCALE_SCULPT");
    const std::string uv = Setting("VELTRANO_SCALE_UV");
    const std::string out = Setting("VELTRANO_SCALE_OUT");
    if (sculpt.empty() || uv.empty() || out.empty())
        GTEST_SKIP() << "set VELTRANO_SCALE_SCULPT, VELTRANO_SCALE_UV and VELTRANO_SCALE_OUT";
    const bool replacing = FileExists(out);

    AppDriver app(ProgramPath());
    const auto start = std::chrono::steady_clock::now();
    const char* step = "open sculpt";
    app.Press(IDC_OPEN_SCULPT);
    app.ChooseFile("Import Obj", sculpt);
    std::optional<BoxContents> box = BoxAfterStep(app);
    const double sculptDone = SecondsSince(start);
    double uvDone = 0.0;
    if (!box) {
        step = "open UV source";
        app.Press(IDC_OPEN_UV);
        app.ChooseFile("Import Obj", uv);
        box = BoxAfterStep(app);
        uvDone = SecondsSince(start);
    }
    if (!box) {
        step = "save";
        ASSERT_TRUE(app.IsEnabled(IDC_SAVE)) << "both inputs loaded";
        app.Press(IDC_SAVE);
        app.ChooseFile("Export Obj", out);
        if (replacing) {
            EXPECT_EQ(app.AnswerBox(IDYES).caption, "Export Obj") << "the overwrite prompt";
        }
        box = app.AnswerBox();
    }
    const double stepDone = SecondsSince(start);

    PROCESS_MEMORY_COUNTERS memory {};
    memory.cb = sizeof memory;
    ASSERT_TRUE(::GetProcessMemoryInfo(app.Process(), &memory, sizeof memory));
    std::printf("open sculpt done at %.1f s, open UV source at %.1f s, save at %.1f s "
                "(file requests included)\npeak working set %.0f MB, peak private bytes %.0f MB\n"
                "ended at: %s\nbox: %s / %s\n",
        sculptDone, uvDone, stepDone, memory.PeakWorkingSetSize / 1e6,
        memory.PeakPagefileUsage / 1e6, step, box->caption.c_str(), box->text.c_str());
    const bool written = box->text == kSavedText;
    const bool outOfMemory = box->text == kOutOfMemoryText;
    EXPECT_TRUE(written || outOfMemory) << box->text;
    EXPECT_EQ(FileExists(out), written || replacing);
    EXPECT_EQ(app.Close(), 0u);
}

} // namespace
