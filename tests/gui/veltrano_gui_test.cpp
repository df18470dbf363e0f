// Veltrano.exe used as a person uses it: the three buttons, the real file requests and
// every message box, under whatever display the run provides.
#include "app_driver.h"

#include "app/res/resource.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

const char kImport[] = "Import Obj";
const char kExport[] = "Export Obj";
const char kFailedText[] = "Something went wrong :(";
const char kSavedText[] = "Ok!\nTry to import it in ZBrush...";
const char kNotHeldText[]
    = "The chosen name holds characters this system's code page cannot hold, so it may "
      "name another file. Nothing was opened or written.\n\nRename the file or its folder "
      "with letters of the code page, or use Veltrano Studio or veltrano-cli, which take "
      "any name.";

// What a box showed, in a form that prints readably when a check fails.
struct Box {
    std::string caption;
    std::string text;
    std::string icon;
    bool operator==(const Box&) const = default;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the same
// namespace as Box.
void PrintTo(const Box& box, std::ostream* os)
{
    *os << "{caption \"" << box.caption << "\", text \"" << box.text << "\", icon " << box.icon
        << "}";
}

// Leaves out the owner and the modality; tests that care about those check them on the BoxContents
// itself.
Box Shown(const BoxContents& contents)
{
    return { contents.caption, contents.text, BoxIconName(contents.icon) };
}

// A fresh folder with the inputs of one run, and the program running on top of it.
class VeltranoGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH] = "";
        ::GetTempPathA(sizeof temp, temp);
        // The process id and the test name together keep runs and tests that go on side by side
        // out of each other's folder.
        m_dir = std::string(temp) + "veltrano-gui-" + std::to_string(::GetCurrentProcessId()) + "-"
            + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ::CreateDirectoryA(m_dir.c_str(), nullptr);

        const std::string golden = std::string(VELTRANO_TEST_DATA_DIR) + "/golden/rotated/";
        WriteBytes(Path("sculpt.obj"), ReadBytes(golden + "sculpt.obj"));
        WriteBytes(Path("uv.obj"), ReadBytes(golden + "uv.obj"));
        // Serves as the input whose load fails with a box.
        WriteBytes(Path("empty.obj"), "");
        // The matching reads a fourth corner that a triangle does not have.
        WriteBytes(Path("uv-triangle.obj"),
            "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nf 1/1 2/2 3/3\n");
        m_expected = ReadBytes(golden + "expected.obj");
        // The golden file holds a placeholder of 9 characters, the length given to replace. If the
        // placeholder were absent, replace would throw std::out_of_range instead of comparing
        // against wrong text.
        const auto at = m_expected.find("@CONTACT@");
        m_expected.replace(at, 9, VELTRANO_CONTACT_ADDRESS);

        // The program starts last, so a test never runs against a half-filled folder.
        m_app = std::make_unique<AppDriver>(ProgramPath());
    }

    // Closes the dialog politely only after a test without failures, because a failed one may have
    // left a box or a file request open; then the driver's destructor ends the program. That must
    // come before the deletions, since a running program could still hold a file. RemoveDirectoryA
    // removes only an empty folder, so a test that creates other names has to delete them itself.
    void TearDown() override
    {
        if (m_app != nullptr && !HasFailure()) {
            EXPECT_EQ(m_app->Close(), 0u) << "closing the dialog ends the program";
        }
        m_app.reset();
        for (const char* name :
            { "sculpt.obj", "uv.obj", "empty.obj", "uv-triangle.obj", "out.obj" })
            ::DeleteFileA(Path(name).c_str());
        ::RemoveDirectoryA(m_dir.c_str());
    }

    std::string Path(const char* name) const { return m_dir + "\\" + name; }

    // Returns once the file request is confirmed and does not look at the outcome: a load that
    // fails leaves its box for the caller to answer.
    void Open(int button, const char* name)
    {
        m_app->Press(button);
        m_app->ChooseFile(kImport, Path(name));
    }

    // A failed ASSERT_TRUE in here leaves only this helper; the calling test records the failure
    // and goes on.
    void OpenBoth()
    {
        Open(IDC_OPEN_SCULPT, "sculpt.obj");
        Open(IDC_OPEN_UV, "uv.obj");
        ASSERT_TRUE(SaveEnabled());
    }

    bool SaveEnabled() const { return m_app->IsEnabled(IDC_SAVE); }

    std::string m_dir;
    std::string m_expected;
    std::unique_ptr<AppDriver> m_app;
};

TEST_F(VeltranoGui, SaveIsEnabledOnlyWhileBothInputsAreLoaded)
{
    EXPECT_FALSE(SaveEnabled()) << "at start";
    EXPECT_TRUE(m_app->IsEnabled(IDC_OPEN_SCULPT));
    EXPECT_TRUE(m_app->IsEnabled(IDC_OPEN_UV));

    Open(IDC_OPEN_UV, "uv.obj");
    EXPECT_FALSE(SaveEnabled()) << "after the UV-source only";

    m_app->Press(IDC_OPEN_SCULPT);
    m_app->CancelFileRequest(kImport);
    EXPECT_TRUE(m_app->NoBoxShown());
    EXPECT_FALSE(SaveEnabled()) << "a cancelled Open changes nothing";

    Open(IDC_OPEN_SCULPT, "sculpt.obj");
    EXPECT_TRUE(SaveEnabled()) << "after both, in either order";

    m_app->Press(IDC_OPEN_UV);
    m_app->CancelFileRequest(kImport);
    EXPECT_TRUE(SaveEnabled()) << "a cancelled Open keeps what was loaded";

    Open(IDC_OPEN_UV, "empty.obj");
    EXPECT_EQ(Shown(m_app->AnswerBox()), (Box { "Error", kFailedText, "error" }));
    EXPECT_FALSE(SaveEnabled()) << "a failed load unloads that input";

    Open(IDC_OPEN_UV, "uv.obj");
    EXPECT_TRUE(SaveEnabled()) << "the sculpt mesh stayed loaded";
}

TEST_F(VeltranoGui, SaveWritesTheMergedFileThenStartsOver)
{
    OpenBoth();
    m_app->Press(IDC_SAVE);
    m_app->ChooseFile(kExport, Path("out.obj"));
    // Nothing else here waits for the save to end, so the box has to be answered before out.obj is
    // read.
    const BoxContents box = m_app->AnswerBox();
    EXPECT_EQ(Shown(box), (Box { "Info", kSavedText, "information" }));
    EXPECT_EQ(box.owner, m_app->MainDialog());
    EXPECT_FALSE(SaveEnabled());
    EXPECT_EQ(ReadBytes(Path("out.obj")), m_expected);

    // The disabled button above proves only that at least one input is gone. Opening the UV source
    // alone and finding Save still disabled shows that the sculpt is among them.
    Open(IDC_OPEN_UV, "uv.obj");
    EXPECT_FALSE(SaveEnabled()) << "Save dropped the sculpt mesh too";

    Open(IDC_OPEN_SCULPT, "sculpt.obj");
    m_app->Press(IDC_SAVE);
    m_app->CancelFileRequest(kExport);
    EXPECT_TRUE(m_app->NoBoxShown()) << "a cancelled Save says nothing";
    EXPECT_FALSE(SaveEnabled()) << "a cancelled Save still starts over";
}

TEST_F(VeltranoGui, SaveAsksBeforeReplacingAFile)
{
    WriteBytes(Path("out.obj"), "older work\n");
    OpenBoth();
    m_app->Press(IDC_SAVE);
    m_app->ChooseFile(kExport, Path("out.obj"));
    const BoxContents prompt = m_app->AnswerBox(IDNO);
    EXPECT_EQ(prompt.caption, kExport);
    // The system's own overwrite prompt: Windows names the file, Wine does not; both say
    // that it already exists.
    EXPECT_NE(prompt.text.find("already exists"), std::string::npos) << prompt.text;
    // The prompt belongs to the file request, so answering No leaves that request open, and it
    // must be cancelled before the main dialog can be used again.
    EXPECT_TRUE(m_app->HasFileRequest(kExport)) << "No returns to the file request";
    m_app->CancelFileRequest(kExport);
    EXPECT_TRUE(m_app->NoBoxShown());
    EXPECT_FALSE(SaveEnabled());
    EXPECT_EQ(ReadBytes(Path("out.obj")), "older work\n");

    // The cancelled request dropped both inputs, so the second attempt has to load them again.
    OpenBoth();
    m_app->Press(IDC_SAVE);
    m_app->ChooseFile(kExport, Path("out.obj"));
    // Two boxes follow each other here: the overwrite prompt first, then the program's own report.
    EXPECT_EQ(m_app->AnswerBox(IDYES).caption, kExport);
    EXPECT_EQ(Shown(m_app->AnswerBox()), (Box { "Info", kSavedText, "information" }));
    EXPECT_EQ(ReadBytes(Path("out.obj")), m_expected);
}

// The triangle file loads without complaint and enables Save, so the failure arises during the
// save itself. Unlike a save that was cancelled or could not write its target, this one keeps the
// inputs, which the second half proves by saving successfully with the old sculpt.
TEST_F(VeltranoGui, RaisedFailureIsReportedAndKeepsBothInputs)
{
    Open(IDC_OPEN_SCULPT, "sculpt.obj");
    Open(IDC_OPEN_UV, "uv-triangle.obj");
    ASSERT_TRUE(SaveEnabled());
    m_app->Press(IDC_SAVE);
    m_app->ChooseFile(kExport, Path("out.obj"));
    const BoxContents report = m_app->AnswerBox();
    EXPECT_EQ(Shown(report), (Box { "Veltrano", "An invalid argument was encountered.", "error" }));
    EXPECT_EQ(report.owner, m_app->MainDialog());
    EXPECT_FALSE(report.systemModal);
    EXPECT_TRUE(SaveEnabled()) << "the failed Save did not start over";
    EXPECT_FALSE(FileExists(Path("out.obj")));

    // Only the UV-source is opened again: the sculpt mesh must still be there.
    Open(IDC_OPEN_UV, "uv.obj");
    ASSERT_TRUE(SaveEnabled());
    m_app->Press(IDC_SAVE);
    m_app->ChooseFile(kExport, Path("out.obj"));
    EXPECT_EQ(Shown(m_app->AnswerBox()), (Box { "Info", kSavedText, "information" }));
    EXPECT_EQ(ReadBytes(Path("out.obj")), m_expected);
}

TEST_F(VeltranoGui, TargetHeldOpenByAnotherProgramIsNotWritten)
{
    WriteBytes(Path("out.obj"), "older work\n");
    // Share mode 0 makes Windows refuse every other open of the file while this handle lives, so
    // the program cannot replace it. The handle is closed before the final ReadBytes, which would
    // be refused as well.
    const HANDLE held = ::CreateFileA(Path("out.obj").c_str(), GENERIC_READ, 0, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    OpenBoth();
    m_app->Press(IDC_SAVE);
    m_app->ChooseFile(kExport, Path("out.obj"));
    m_app->AnswerBox(IDYES);
    EXPECT_EQ(Shown(m_app->AnswerBox()), (Box { "Error", kFailedText, "error" }));
    // A target that cannot be written starts over like a finished save, in contrast to the raised
    // failure in the test above.
    EXPECT_FALSE(SaveEnabled());
    ::CloseHandle(held);
    EXPECT_EQ(ReadBytes(Path("out.obj")), "older work\n");
}

// The requests give names in the code page; a name it cannot hold is refused with a box,
// never opened or written as another file ("Ω.obj" comes back as "O.obj").
TEST_F(VeltranoGui, NameTheCodePageCannotHoldIsRefusedNeverMapped)
{
    if (::GetACP() == CP_UTF8)
        GTEST_SKIP() << "a UTF-8 code page holds every name";
    const std::string cyrillic
        = "\xD0\x9C\xD0\xBE\xD0\xB4\xD0\xB5\xD0\xBB\xD0\xB8.obj"; // Модели.obj
    const std::string omega = "\xCE\xA9.obj"; // Ω.obj
    WriteBytes(Path(cyrillic.c_str()), ReadBytes(Path("sculpt.obj")));
    // The look-alike is planted in advance: if the omega name were mapped to the code page, the
    // save would land on this file and change its bytes.
    WriteBytes(Path("O.obj"), "older work\n");
    const Box refused { "Error", kNotHeldText, "error" };

    m_app->Press(IDC_OPEN_SCULPT);
    m_app->ChooseFile(kImport, Path(cyrillic.c_str()));
    EXPECT_EQ(Shown(m_app->AnswerBox()), refused);
    // With the UV source loaded, Save would be enabled if the refused file had been taken as the
    // sculpt after all.
    Open(IDC_OPEN_UV, "uv.obj");
    EXPECT_FALSE(SaveEnabled()) << "nothing was loaded as the sculpt";

    Open(IDC_OPEN_SCULPT, "sculpt.obj");
    ASSERT_TRUE(SaveEnabled());
    m_app->Press(IDC_SAVE);
    m_app->ChooseFile(kExport, Path(omega.c_str()));
    EXPECT_EQ(Shown(m_app->AnswerBox()), refused);
    EXPECT_EQ(ReadBytes(Path("O.obj")), "older work\n") << "no look-alike replaced";
    EXPECT_FALSE(FileExists(Path(omega.c_str())));
    EXPECT_FALSE(SaveEnabled()) << "as after a request that gave no file";

    // TearDown does not list these two names, and the folder can be removed only when it is empty.
    // The u8string makes the path take the bytes as UTF-8 instead of the code page.
    for (const std::string& name : { cyrillic, std::string("O.obj") }) {
        const std::string path = Path(name.c_str());
        std::filesystem::remove(std::u8string(path.begin(), path.end()));
    }
}

} // namespace
