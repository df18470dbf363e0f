// The window's help and its words as an artist meets them: a tip on every control, the
// reason beside a Convert that cannot be pressed, the empty picture's hint, F1 and the
// Help menu, and boxes that name the file and say what to do when a run cannot write.
#include "studio_driver.h"

#include "studio/help_text.h"
#include "studio/res/resource.h"
#include "studio/studio_text.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kExamples = VELTRANO_EXAMPLES_DIR;

std::string Backslashed(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

class StudioHelp : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = Backslashed(m_scratch.Path());
        for (const char* name : { "package-sculpt.obj", "package-uv.obj", "sculpt.obj", "uv.obj" })
            WriteBytes(Path(name), ReadBytes(kExamples + "/" + name));
    }

    void TearDown() override
    {
        if (m_studio != nullptr && !HasFailure()) {
            EXPECT_TRUE(m_studio->App().NoBoxShown());
            EXPECT_EQ(m_studio->App().Close(), 0u);
        }
        m_studio.reset();
    }

    std::string Path(const std::string& name) const { return m_dir + "\\" + name; }

    // The window as first started, remembering nothing of the runs before.
    StudioDriver& Start(const std::vector<std::string>& names)
    {
        m_studio.reset();
        ::DeleteFileA(SettingsFile().c_str());
        std::vector<std::string> paths;
        for (const std::string& name : names)
            paths.push_back(Path(name));
        m_studio = std::make_unique<StudioDriver>(paths);
        return *m_studio;
    }

    // Convert pressed (a Yes to replacing a file there), and the box the run ended with.
    BoxContents ConvertIntoABox(bool replacing)
    {
        if (replacing) {
            m_studio->ClickOpening(IDC_CONVERT);
            EXPECT_EQ(m_studio->App().AnswerBox(IDYES).caption, kReplaceOutputTitle);
        } else {
            m_studio->Click(IDC_CONVERT);
        }
        EXPECT_FALSE(m_studio->WaitUntilIdle()) << "a box tells what is wrong";
        return m_studio->App().AnswerBox();
    }

    ScratchDir m_scratch;
    std::string m_dir;
    std::unique_ptr<StudioDriver> m_studio;
};

void ExpectHolds(const std::string& text, const std::vector<std::string>& parts)
{
    for (const std::string& part : parts)
        EXPECT_NE(text.find(part), std::string::npos) << "lacks \"" << part << "\" in:\n" << text;
}

TEST_F(StudioHelp, EveryControlHasItsTipAlsoWhereItIsDisabled)
{
    StudioDriver& studio = Start({});
    const std::vector<int> ids = studio.ControlIds();
    ASSERT_GE(ids.size(), std::size(kControlTips));
    for (const int id : ids) {
        SCOPED_TRACE(id);
        const auto tip = std::find_if(std::begin(kControlTips), std::end(kControlTips),
            [id](const ControlTip& t) { return t.id == id; });
        ASSERT_NE(tip, std::end(kControlTips)) << "a control without a tip";
        EXPECT_EQ(studio.TipOf(id), tip->text);
        // Convert and the save buttons are disabled now: their area answers for them.
        EXPECT_EQ(studio.TipOf(id, true), tip->text);
    }
    EXPECT_FALSE(studio.IsEnabled(IDC_CONVERT));

    // Shown where the pointer rests: on a field, and on Convert while it is disabled.
    for (const int id : { IDC_UV_PATH, IDC_CONVERT }) {
        SCOPED_TRACE(id);
        RECT rect;
        ::GetWindowRect(studio.Control(id), &rect);
        ::SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        const auto tip = std::find_if(std::begin(kControlTips), std::end(kControlTips),
            [id](const ControlTip& t) { return t.id == id; });
        EXPECT_EQ(studio.ShownTip(), tip->text);
        ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1);
        ::Sleep(500);
    }
}

TEST_F(StudioHelp, ConvertSaysWhatItNeedsAndThePictureWhatToDoFirst)
{
    StudioDriver& studio = Start({});
    const HWND hint = ::GetDlgItem(studio.Control(IDC_PICTURE), IDC_PICTURE_HINT);
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(::IsWindowVisible(hint));
    wchar_t hintText[512] = L"";
    ::GetWindowTextW(hint, hintText, 512);
    EXPECT_NE(std::wstring(hintText).find(L"press Convert"), std::wstring::npos);

    struct Step {
        const char* field;
        int id;
        const char* reason;
    };
    const Step steps[] = {
        { "nothing yet", 0, "Fill in Sculpt OBJ, UV OBJ and Output OBJ to convert." },
        // The output is proposed beside the sculpt.
        { "the sculpt", IDC_SCULPT_PATH, "Fill in UV OBJ to convert." },
        { "the UV file", IDC_UV_PATH, "" },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.field);
        if (step.id == IDC_SCULPT_PATH)
            studio.SetText(step.id, Path("sculpt.obj"));
        else if (step.id == IDC_UV_PATH)
            studio.SetText(step.id, Path("uv.obj"));
        EXPECT_EQ(studio.WaitForText(IDC_CONVERT_REASON, step.reason), step.reason);
        EXPECT_EQ(studio.IsEnabled(IDC_CONVERT), step.reason[0] == '\0');
    }
    studio.SetText(IDC_OUTPUT_PATH, " ");
    EXPECT_EQ(studio.Text(IDC_CONVERT_REASON), "Fill in Output OBJ to convert.");
    studio.SetText(IDC_OUTPUT_PATH, Path("out.obj"));

    studio.Click(IDC_CONVERT);
    ASSERT_TRUE(studio.WaitUntilIdle());
    studio.WaitForPicture();
    EXPECT_FALSE(::IsWindowVisible(hint)) << "the picture in its place";
    EXPECT_TRUE(studio.IsVisible(IDC_CONVERT_REASON));
    EXPECT_EQ(studio.Text(IDC_CONVERT_REASON), "");
}

TEST_F(StudioHelp, HelpMenuShowsAboutAndF1OpensTheHelpPage)
{
    StudioDriver& studio = Start({ "sculpt.obj" });
    EXPECT_NE(::GetMenu(studio.Main()), nullptr) << "a menu bar";
    // A click on the menu's About sends its command.
    ::PostMessageW(studio.Main(), WM_COMMAND, IDM_HELP_ABOUT, 0);
    const BoxContents about = studio.App().AnswerBox();
    EXPECT_EQ(about.caption, kAboutTitle);
    EXPECT_EQ(about.text, kAboutText);

    // F1 from a field: the page beside the program, in the program text files open in.
    studio.PressAlt('u');
    ASSERT_EQ(studio.WaitForFocus(studio.FocusOf(IDC_UV_PATH)), studio.FocusOf(IDC_UV_PATH));
    studio.PressKey(VK_F1);
    const HWND page = WaitForWindowTitled(kHelpPageName);
    ASSERT_NE(page, nullptr) << "the help page did not open";
    EXPECT_TRUE(studio.App().NoBoxShown());
    ::PostMessageW(page, WM_CLOSE, 0, 0);
}

// The output cannot be written: the box names it, says why and what to do, and nothing
// changes. A missing folder is found before anything is read (the sculpt named here is
// not there either).
TEST_F(StudioHelp, AnOutputThatCannotBeWrittenSaysWhy)
{
    WriteBytes(Path("locked.obj"), "older work\n");
    struct Row {
        const char* name;
        bool keepEverything;
        const char* sculpt;
        std::string output;
        bool replacing;
        std::vector<std::string> parts;
    };
    const Row rows[] = {
        { "a missing folder, keep everything", true, "not-there.obj", "missing\\out.obj", false,
            { "The output cannot be saved: its folder\n" + Path("missing") + "\ndoes not exist",
                "Browse\u2026 beside Output OBJ" } },
        { "a missing folder, plain", false, "not-there.obj", "missing\\out.obj", false,
            { "its folder\n" + Path("missing") + "\ndoes not exist" } },
        { "open in another program, keep everything", true, "package-sculpt.obj", "locked.obj",
            true,
            { Path("locked.obj"), "open in another program",
                "Close it there and press Convert "
                "again" } },
        { "open in another program, plain", false, "sculpt.obj", "locked.obj", true,
            { Path("locked.obj"), "open in another program" } },
    };
    // Held as a program that reads the file holds it: shared for reading alone.
    const HANDLE held = ::CreateFileA(Path("locked.obj").c_str(), GENERIC_READ, FILE_SHARE_READ,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string package
            = row.sculpt == std::string("sculpt.obj") ? "uv.obj" : "package-uv.obj";
        StudioDriver& studio = Start({ row.sculpt, package, row.output });
        if (!row.keepEverything)
            studio.Click(IDC_KEEP_EVERYTHING);
        const BoxContents box = ConvertIntoABox(row.replacing);
        ExpectHolds(box.text, row.parts);
        EXPECT_EQ(box.caption, kStudioTitle);
        EXPECT_EQ(studio.Text(IDC_SUMMARY), kNotConvertedText);
        EXPECT_EQ(studio.App().Close(), 0u);
        m_studio.reset();
    }
    ::CloseHandle(held);
    EXPECT_EQ(ReadBytes(Path("locked.obj")), "older work\n");
    EXPECT_FALSE(FileExists(Path("missing")));
}

// With Keep everything off, the package pair's triangles: the box names the file and the
// line and says to tick Keep everything, which then converts the pair.
TEST_F(StudioHelp, ThePlainModeNamesTheLineItCannotTakeAndSuggestsKeepEverything)
{
    StudioDriver& studio = Start({ "package-sculpt.obj", "package-uv.obj", "out.obj" });
    studio.Click(IDC_KEEP_EVERYTHING);
    const BoxContents box = ConvertIntoABox(false);
    ExpectHolds(box.text,
        { "Line 894 of the sculpt\n" + Path("package-sculpt.obj") + "\nis a face of 3 corners:",
            "f 124/21 125/22 157/31", "Tick Keep everything" });
    EXPECT_EQ(box.text.find("invalid argument"), std::string::npos) << box.text;
    EXPECT_FALSE(FileExists(Path("out.obj")));
    studio.Click(IDC_KEEP_EVERYTHING);
    studio.Click(IDC_CONVERT);
    ASSERT_TRUE(studio.WaitUntilIdle()) << "a box showed";
    EXPECT_TRUE(FileExists(Path("out.obj")));
}

} // namespace
