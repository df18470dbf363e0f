// VeltranoStudio.exe used as a person uses it, under whatever display the run provides:
// started with its three paths, Convert pressed, the outcome read off the window and the
// files, and held against the command-line program's output for the same files.
#include "studio_driver.h"

#include "preview/preview_palette.h"
#include "studio/legend_text.h"
#include "studio/res/resource.h"
#include "studio/studio_text.h"
#include "support/test_support.h"

#include "bench/gen_obj.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kExamples = VELTRANO_EXAMPLES_DIR;

// Windows' own spelling, as the window shows paths and the command line names them.
std::string Backslashed(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

struct CliResult {
    DWORD exitCode = 0;
    // Holds standard output as well, since both streams are given the same pipe.
    std::string errors;
};

std::wstring WideOf(const std::string& text)
{
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), length);
    wide.resize(wide.size() - 1);
    return wide;
}

// veltrano-cli.exe of this build with a command line after its name, its standard error
// read through a pipe.
CliResult RunCliLine(const std::wstring& arguments)
{
    SECURITY_ATTRIBUTES inherit { sizeof inherit, nullptr, TRUE };
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        throw std::runtime_error("no pipe");
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdError = writeEnd;
    startup.hStdOutput = writeEnd;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    const std::wstring exe = WideOf(Backslashed(VELTRANO_CLI_EXE));
    std::wstring line = L"\"" + exe + L"\" " + arguments;
    PROCESS_INFORMATION process {};
    if (!::CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
            nullptr, nullptr, &startup, &process))
        throw std::runtime_error("cannot start " + std::string(VELTRANO_CLI_EXE));
    ::CloseHandle(writeEnd);
    CliResult result;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
        result.errors.append(buffer, got);
    ::CloseHandle(readEnd);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::GetExitCodeProcess(process.hProcess, &result.exitCode);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return result;
}

// The same with arguments in UTF-8, each quoted.
CliResult RunCli(const std::vector<std::string>& arguments)
{
    std::string line;
    for (const std::string& argument : arguments)
        line += (line.empty() ? "\"" : " \"") + argument + "\"";
    return RunCliLine(WideOf(line));
}

// The lines of an OBJ file without the faces that use any of `vertices`.
std::string WithoutFacesAround(const std::string& obj, const std::set<std::string>& vertices)
{
    std::istringstream in(obj);
    std::string out;
    std::string line;
    while (std::getline(in, line)) {
        bool drop = false;
        // Just the faces are candidates. Vertex lines all stay, so the indices in the remaining
        // faces still mean the same vertices.
        if (line.rfind("f ", 0) == 0) {
            std::istringstream corners(line.substr(2));
            std::string corner;
            // A corner such as "57/12/3" is cut to "57" and compared as text, so "157" does not
            // match; a corner without a slash is compared whole. One hit is enough to drop the
            // face.
            while (corners >> corner)
                drop = drop || vertices.count(corner.substr(0, corner.find('/'))) > 0;
        }
        if (!drop)
            out += line + "\n";
    }
    return out;
}

// `obj` with every vertex moved as the command line's tests move it: `nudged` by 0.02 along
// x, or `sculpted` further on the side of x > 0 (the other side stays where it was).
std::string MovedSculpt(const std::string& obj, bool nudged)
{
    std::istringstream in(obj);
    std::string out;
    std::string line;
    while (std::getline(in, line)) {
        double x = 0;
        double y = 0;
        double z = 0;
        if (line.rfind("v ", 0) == 0
            && std::sscanf(line.c_str() + 2, "%lf %lf %lf", &x, &y, &z) == 3) {
            if (nudged)
                x += 0.02;
            else if (x > 0)
                y += 0.05 * std::sin(13 * x);
            char moved[96];
            std::snprintf(moved, sizeof moved, "v %.6f %.6f %.6f", x, y, z);
            line = moved;
        }
        out += line + "\n";
    }
    return out;
}

// Sorted, so that two listings of an unchanged folder compare equal. Names come without their
// folder, subfolders are included, and a folder that cannot be searched gives an empty list.
std::vector<std::string> FolderListing(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found {};
    const HANDLE search = ::FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

// Windows marks the access key of a label with an ampersand: "&Convert" shows as "Convert" with
// its first letter underlined. Each ampersand goes, so a doubled one, which stands for a real one,
// would vanish too.
std::string StripMnemonic(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    return text;
}

// A folder of its own for each test, and the window started on top of it, remembering
// nothing of earlier tests.
class StudioGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::DeleteFileA(SettingsFile().c_str());
        m_dir = Backslashed(m_scratch.Path());
        WriteBytes(Path("package-sculpt.obj"), ReadBytes(kExamples + "/package-sculpt.obj"));
        WriteBytes(Path("package-uv.obj"), ReadBytes(kExamples + "/package-uv.obj"));
        const std::string package = ReadBytes(kExamples + "/package-sculpt.obj");
        WriteBytes(Path("package-nudged.obj"), MovedSculpt(package, true));
        WriteBytes(Path("package-sculpted.obj"), MovedSculpt(package, false));
        WriteBytes(Path("sculpt.obj"), ReadBytes(kExamples + "/sculpt.obj"));
        const std::string uv = ReadBytes(kExamples + "/uv.obj");
        WriteBytes(Path("uv.obj"), uv);
        // Twelve faces around three vertices taken out: twelve faces find no UVs.
        WriteBytes(Path("uv-holes.obj"), WithoutFacesAround(uv, { "346", "331", "57" }));
    }

    void TearDown() override
    {
        // After a failure a box may still be open or a run going, and these checks would add
        // failures that follow from the first. A test that has closed the program itself resets
        // m_studio, which skips them as well.
        if (m_studio != nullptr && !HasFailure()) {
            EXPECT_TRUE(m_studio->App().NoBoxShown());
            EXPECT_EQ(m_studio->App().Close(), 0u) << "closing the window ends the program";
        }
        m_studio.reset();
    }

    std::string Path(const std::string& name) const { return m_dir + "\\" + name; }

    // Whether a window started again finds what the one before remembered.
    enum class Settings { kFresh, kKept };

    StudioDriver& Start(const std::vector<std::string>& names, Settings settings = Settings::kFresh)
    {
        // The window before goes first, and with it, unless kept, what it remembered.
        m_studio.reset();
        if (settings == Settings::kFresh)
            ::DeleteFileA(SettingsFile().c_str());
        std::vector<std::string> paths;
        for (const std::string& name : names)
            paths.push_back(Path(name));
        m_studio = std::make_unique<StudioDriver>(paths);
        return *m_studio;
    }

    // Convert pressed, and the run over without a box.
    void Convert()
    {
        // An ASSERT leaves this method and not the test that called it, so after a failure here
        // the caller still goes on.
        ASSERT_TRUE(m_studio->IsEnabled(IDC_CONVERT));
        m_studio->Click(IDC_CONVERT);
        ASSERT_TRUE(m_studio->WaitUntilIdle()) << "a box showed";
    }

    // What the command line writes for the same inputs: the output, the report, the picture.
    struct CliFiles {
        std::string output;
        std::string report;
        std::string picture;
    };
    CliFiles CliConversion(
        const std::string& sculpt, const std::string& uv, bool keepEverything, bool followMesh)
    {
        std::vector<std::string> arguments;
        if (keepEverything)
            arguments.push_back("--preserve");
        if (keepEverything && followMesh)
            arguments.push_back("--topology");
        for (const char* option :
            { "--report", "cli-report.json", "--preview", "cli-picture.png" }) {
            const bool name = option[0] != '-';
            arguments.push_back(name ? Path(option) : option);
        }
        arguments.insert(arguments.end(), { Path(sculpt), Path(uv), Path("cli-out.obj") });
        const CliResult cli = RunCli(arguments);
        EXPECT_EQ(cli.exitCode, 0u) << cli.errors;
        CliFiles files { ReadBytes(Path("cli-out.obj")), ReadBytes(Path("cli-report.json")),
            ReadBytes(Path("cli-picture.png")) };
        for (const char* name : { "cli-out.obj", "cli-report.json", "cli-picture.png" })
            ::DeleteFileA(Path(name).c_str());
        return files;
    }

    // Declared before m_studio and so destroyed after it: the driver is gone before its folder
    // goes.
    ScratchDir m_scratch;
    std::string m_dir;
    // Null until Start is called and again after a reset; Convert needs it set.
    std::unique_ptr<StudioDriver> m_studio;
};

struct ConversionCase {
    const char* name;
    bool keepEverything;
    bool followMesh;
    const char* sculpt;
    const char* uv;
    const char* summary;
    // Lines expected in the list of faces, equal to the "did not" number in the summary.
    std::size_t listed;
};

const ConversionCase kConversions[] = {
    { "keep everything, two faces without UVs", true, true, "package-sculpt.obj", "package-uv.obj",
        "419 faces: 417 took UVs (417 by position, 0 under the transform, 0 through the mesh), "
        "2 did not, none ambiguous.",
        2 },
    { "keep everything, sculpted further on one side", true, true, "package-sculpted.obj",
        "package-uv.obj",
        "419 faces: 417 took UVs (207 by position, 0 under the transform, 210 through the mesh), "
        "2 did not, none ambiguous.",
        2 },
    { "keep everything, the mesh not followed", true, false, "package-sculpted.obj",
        "package-uv.obj", "419 faces: 207 took UVs, 212 did not, none ambiguous.", 212 },
    { "keep everything, all faces matched", true, true, "sculpt.obj", "uv.obj",
        "384 faces: 384 took UVs (384 by position, 0 under the transform, 0 through the mesh), "
        "0 did not, none ambiguous.",
        0 },
    { "plain, twelve faces without UVs", false, false, "sculpt.obj", "uv-holes.obj",
        "384 faces: 372 took UVs, 12 did not, none ambiguous.", 12 },
    { "plain, all faces matched", false, false, "sculpt.obj", "uv.obj",
        "384 faces: 384 took UVs, 0 did not, none ambiguous.", 0 },
};

// The one check the 32-bit build runs too (its emulator is slow): the program starts from
// its build folder, shows its window, and ends without asking when the window is closed.
TEST_F(StudioGui, StartsAndEndsWhenClosed)
{
    // The test does not close the window itself: TearDown does, and checks there that no box shows
    // and that the exit code is 0.
    StudioDriver& studio = Start({});
    EXPECT_TRUE(studio.IsVisible(IDC_CONVERT));
    EXPECT_FALSE(studio.IsVisible(IDC_CANCEL)) << "no button reads Cancel while nothing runs";
}

TEST_F(StudioGui, ConvertWritesTheCommandLinesBytesAndShowsTheOutcome)
{
    for (const ConversionCase& row : kConversions) {
        SCOPED_TRACE(row.name);
        const CliFiles expected
            = CliConversion(row.sculpt, row.uv, row.keepEverything, row.followMesh);
        StudioDriver& studio = Start({ row.sculpt, row.uv, "out.obj" });
        EXPECT_EQ(studio.Text(IDC_OUTPUT_PATH), Path("out.obj"));
        EXPECT_TRUE(studio.IsChecked(IDC_KEEP_EVERYTHING)) << "the keep-everything mode by default";
        EXPECT_TRUE(studio.IsEnabled(IDC_TOLERANCE));
        EXPECT_EQ(studio.Text(IDC_TOLERANCE), "0.0001");
        EXPECT_TRUE(studio.IsChecked(IDC_FOLLOW_MESH)) << "the mesh followed by default";
        EXPECT_TRUE(studio.IsEnabled(IDC_FOLLOW_MESH));
        if (row.keepEverything && !row.followMesh) {
            studio.Click(IDC_FOLLOW_MESH);
            studio.App().NoBoxShown();
            EXPECT_FALSE(studio.IsChecked(IDC_FOLLOW_MESH));
        }
        if (!row.keepEverything) {
            studio.Click(IDC_KEEP_EVERYTHING);
            studio.App().NoBoxShown();
            EXPECT_FALSE(studio.IsChecked(IDC_KEEP_EVERYTHING));
            EXPECT_FALSE(studio.IsEnabled(IDC_TOLERANCE)) << "the plain mode has no tolerance";
            EXPECT_FALSE(studio.IsEnabled(IDC_FOLLOW_MESH)) << "nor a mesh to follow";
        }
        EXPECT_FALSE(studio.IsEnabled(IDC_SAVE_REPORT)) << "nothing to save before a run";
        Convert();

        EXPECT_TRUE(BytesEqual(expected.output, ReadBytes(Path("out.obj"))));
        EXPECT_EQ(studio.Text(IDC_SUMMARY), std::string("Wrote out.obj. ") + row.summary);
        const std::vector<std::string> listed = studio.FaceList();
        EXPECT_EQ(listed.size(), row.listed);
        EXPECT_TRUE(studio.IsEnabled(IDC_CONVERT)) << "ready for another run";
        EXPECT_FALSE(studio.IsVisible(IDC_CANCEL));
        EXPECT_TRUE(studio.IsEnabled(IDC_SAVE_REPORT));
        EXPECT_TRUE(studio.IsEnabled(IDC_SAVE_PICTURE));
        EXPECT_TRUE(studio.IsEnabled(IDC_SHOW_IN_FOLDER));

        // The report and the picture, saved on request: the command line's bytes.
        studio.ClickOpening(IDC_SAVE_REPORT);
        studio.App().ChooseFile(kSaveReportTitle, Path("report.json"));
        studio.ClickOpening(IDC_SAVE_PICTURE);
        studio.App().ChooseFile(kSavePictureTitle, Path("picture.png"));
        for (int wait = 0; wait < 600 && !FileExists(Path("picture.png")); ++wait)
            ::Sleep(50);
        EXPECT_TRUE(BytesEqual(expected.report, ReadBytes(Path("report.json"))));
        EXPECT_TRUE(BytesEqual(expected.picture, ReadBytes(Path("picture.png"))));

        const std::vector<std::string> files = FolderListing(m_dir);
        EXPECT_EQ(
            std::count_if(files.begin(), files.end(),
                [](const std::string& name) { return name.find("out.obj") != std::string::npos; }),
            1)
            << "nothing beside the output";
        EXPECT_EQ(studio.App().Close(), 0u);
        m_studio.reset();
        for (const char* name : { "out.obj", "report.json", "picture.png" })
            ::DeleteFileA(Path(name).c_str());
    }
}

TEST_F(StudioGui, PictureShowsTheReservedRedExactlyWhenFacesFoundNoUvs)
{
    struct Row {
        const char* name;
        const char* uv;
        bool red;
    };
    const Row rows[] = {
        { "twelve faces without UVs", "uv-holes.obj", true },
        { "every face with UVs", "uv.obj", false },
    };
    // Smallest first: the window keeps its least size, and a face keeps its pixel there.
    const SIZE sizes[] = { { 200, 150 }, { 900, 640 }, { 1260, 1000 } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StudioDriver& studio = Start({ "sculpt.obj", row.uv, "out.obj" });
        Convert();
        for (const SIZE& size : sizes) {
            SCOPED_TRACE(std::to_string(size.cx) + "x" + std::to_string(size.cy));
            ::SetWindowPos(studio.Main(), nullptr, 0, 0, size.cx, size.cy,
                SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            studio.WaitForPicture();
            // The window keeps a size its controls fit in.
            RECT client;
            ::GetClientRect(studio.Main(), &client);
            const RECT area = studio.ClientRectOf(IDC_PICTURE);
            EXPECT_LE(area.right, client.right);
            EXPECT_LE(area.bottom, client.bottom);
            const StudioDriver::Shot picture = studio.Screenshot(studio.Control(IDC_PICTURE));
            ASSERT_GT(picture.width, 16);
            // The legend's red square names the red: it is left out.
            const RECT legend = { 0, studio.PictureArea().bottom, picture.width, picture.height };
            if (row.red)
                EXPECT_GT(CountReservedRed(picture, &legend), 0);
            else
                EXPECT_EQ(CountReservedRed(picture, &legend), 0);
            // Nothing else in the window is that red.
            EXPECT_EQ(CountReservedRed(studio.Screenshot(studio.Main()), &area), 0);
        }
        EXPECT_EQ(studio.App().Close(), 0u);
        m_studio.reset();
        ::DeleteFileA(Path("out.obj").c_str());
    }
}

// Pixels of `rect` where two shots differ.
int64_t Differing(const StudioDriver::Shot& a, const StudioDriver::Shot& b, RECT rect)
{
    int64_t count = 0;
    for (int y = rect.top; y < rect.bottom && y < a.height && y < b.height; ++y)
        for (int x = rect.left; x < rect.right && x < a.width && x < b.width; ++x)
            count += a.pixels[static_cast<std::size_t>(y * a.width + x)]
                    != b.pixels[static_cast<std::size_t>(y * b.width + x)]
                ? 1
                : 0;
    return count;
}

// Pixels of `rect` in the red only faces without UVs take.
int64_t ReservedRedIn(const StudioDriver::Shot& shot, RECT rect)
{
    int64_t count = 0;
    for (int y = rect.top; y < rect.bottom && y < shot.height; ++y)
        for (int x = rect.left; x < rect.right && x < shot.width; ++x) {
            const uint32_t pixel = shot.pixels[static_cast<std::size_t>(y * shot.width + x)];
            count += IsUnmatchedRed({ static_cast<uint8_t>(pixel >> 16),
                         static_cast<uint8_t>(pixel >> 8), static_cast<uint8_t>(pixel) })
                ? 1
                : 0;
        }
    return count;
}

struct Spot {
    int64_t count = 0;
    double x = 0;
    double y = 0;
};

// How many pixels of `rect` have exactly `colour`, and where they lie on average
// (relative to the rectangle).
Spot PixelsOf(const StudioDriver::Shot& shot, RECT rect, Rgb colour)
{
    const uint32_t wanted
        = static_cast<uint32_t>(colour.r) << 16 | static_cast<uint32_t>(colour.g) << 8 | colour.b;
    Spot spot;
    for (int y = rect.top; y < rect.bottom && y < shot.height; ++y)
        for (int x = rect.left; x < rect.right && x < shot.width; ++x)
            if (shot.pixels[static_cast<std::size_t>(y * shot.width + x)] == wanted) {
                ++spot.count;
                spot.x += x - rect.left;
                spot.y += y - rect.top;
            }
    if (spot.count > 0) {
        spot.x /= static_cast<double>(spot.count);
        spot.y /= static_cast<double>(spot.count);
    }
    return spot;
}

TEST_F(StudioGui, TurningAndZoomingChangeThePicture)
{
    StudioDriver& studio = Start({ "sculpt.obj", "uv-holes.obj", "out.obj" });
    Convert();
    studio.WaitForPicture();
    const HWND picture = studio.Control(IDC_PICTURE);
    const RECT area = studio.PictureArea();
    const int w = area.right;
    const int h = area.bottom;
    ASSERT_GT(w, 300);
    const RECT uv = { 0, 0, w / 3, h };
    const RECT model = { w / 3, 0, w, h };
    const POINT front = { w / 3 + (w - w / 3) / 4, h / 2 };
    const StudioDriver::Shot still = studio.Screenshot(picture);

    // Dragged over the model: it turns; the UV layout stays, the faces without UVs stay red.
    studio.DragOnPicture(front, { front.x + w / 10, front.y + h / 12 }, 8);
    studio.WaitForPicture();
    const StudioDriver::Shot turned = studio.Screenshot(picture);
    EXPECT_GT(Differing(still, turned, model), int64_t { w } * h / 20);
    EXPECT_EQ(Differing(still, turned, uv), 0);
    EXPECT_GT(ReservedRedIn(turned, model), 0);

    // The wheel over the model zooms it, over the layout zooms that.
    studio.WheelOnPicture(front, 2);
    studio.WaitForPicture();
    const StudioDriver::Shot zoomed = studio.Screenshot(picture);
    EXPECT_GT(Differing(turned, zoomed, model), int64_t { w } * h / 20);
    EXPECT_EQ(Differing(turned, zoomed, uv), 0);
    studio.WheelOnPicture({ w / 6, h / 2 }, 3);
    studio.WaitForPicture();
    const StudioDriver::Shot layout = studio.Screenshot(picture);
    EXPECT_GT(Differing(zoomed, layout, uv), int64_t { w } * h / 50);
    EXPECT_EQ(Differing(zoomed, layout, model), 0);

    // A double-click over the model frames it whole again, as turned.
    studio.DoubleClickOnPicture(front);
    studio.WaitForPicture();
    EXPECT_EQ(Differing(turned, studio.Screenshot(picture), model), 0);
}

TEST_F(StudioGui, FacesSelectedInTheListArePickedOutOnTheModelAndFramed)
{
    StudioDriver& studio = Start({ "sculpt.obj", "uv-holes.obj", "out.obj" });
    Convert();
    studio.WaitForPicture();
    const HWND picture = studio.Control(IDC_PICTURE);
    const RECT area = studio.PictureArea();
    const int w = area.right;
    const int h = area.bottom;
    const int viewWidth = (w - w / 3) / 2;
    const RECT uv = { 0, 0, w / 3, h };
    const RECT views[2] = { { w / 3, 0, w / 3 + viewWidth, h }, { w / 3 + viewWidth, 0, w, h } };
    EXPECT_EQ(PixelsOf(studio.Screenshot(picture), area, kSelected).count, 0);

    for (const std::vector<int>& lines : { std::vector<int> { 0 }, std::vector<int> { 3, 11 } }) {
        SCOPED_TRACE(lines.size());
        studio.SelectFaceLines(lines);
        studio.WaitForPicture();
        const StudioDriver::Shot shot = studio.Screenshot(picture);
        EXPECT_EQ(PixelsOf(shot, uv, kSelected).count, 0);
        // In the middle of each view, framed: many pixels, though the face is one of 384.
        for (const RECT& view : views) {
            const Spot spot = PixelsOf(shot, view, kSelected);
            EXPECT_GT(spot.count, int64_t { viewWidth } * h / 100);
            EXPECT_NEAR(spot.x, viewWidth / 2.0, viewWidth / 8.0);
            EXPECT_NEAR(spot.y, h / 2.0, h / 8.0);
        }
    }
    // Nothing selected: nothing picked out.
    studio.SelectFaceLines({});
    studio.WaitForPicture();
    EXPECT_EQ(PixelsOf(studio.Screenshot(picture), area, kSelected).count, 0);
}

TEST_F(StudioGui, TheLegendNamesEveryColourAndPanel)
{
    StudioDriver& studio = Start({ "sculpt.obj", "uv-holes.obj", "out.obj" });
    Convert();
    studio.WaitForPicture();
    const HWND legend = studio.Legend();
    EXPECT_TRUE(::IsWindowVisible(legend));
    const std::string words = [&] {
        wchar_t text[2048] = L"";
        ::GetWindowTextW(legend, text, 2048);
        std::string narrow;
        for (const wchar_t* c = text; *c != 0; ++c)
            narrow += static_cast<char>(*c);
        return narrow;
    }();
    for (const char* named : { "grey: took UVs", "teal: found through the mesh", "red: no UVs",
             "rose: some faces here without UVs", "amber ring: a face without UVs on its own",
             "magenta: selected in the list", "the UV layout", "from the front", "from the back",
             "Drag to turn", "wheel to zoom", "double-click to frame" })
        EXPECT_NE(words.find(named), std::string::npos) << named << " in: " << words;
    // Each colour shown as the model shows it.
    RECT client;
    ::GetClientRect(legend, &client);
    const StudioDriver::Shot shot = studio.Screenshot(legend);
    for (const Rgb colour : { kLegendGrey, kLegendTeal, kLegendRed, kLegendRose, kSelected })
        EXPECT_GT(PixelsOf(shot, client, colour).count, 20)
            << int { colour.r } << "," << int { colour.g } << "," << int { colour.b };
    EXPECT_GT(CountReservedRed(shot), 0);
}

TEST_F(StudioGui, CancelAndClosingDuringARunLeaveTheOutputAsItWas)
{
    // Large enough that the run is still going when it is stopped.
    ASSERT_TRUE(
        GenerateObjPair(1000000, 7, Path("big-sculpt.obj").c_str(), Path("big-uv.obj").c_str()));
    WriteBytes(Path("out.obj"), "older work\n");
    const std::vector<std::string> before = FolderListing(m_dir);
    enum class Stop { kCancelButton, kEscape, kCloseWindow };
    for (const Stop stop : { Stop::kCancelButton, Stop::kEscape, Stop::kCloseWindow }) {
        SCOPED_TRACE(static_cast<int>(stop));
        StudioDriver& studio = Start({ "big-sculpt.obj", "big-uv.obj", "out.obj" });
        studio.ClickOpening(IDC_CONVERT);
        EXPECT_EQ(studio.App().AnswerBox(IDYES).caption, kReplaceOutputTitle);
        studio.WaitUntilRunning();
        EXPECT_FALSE(studio.IsVisible(IDC_CONVERT));
        EXPECT_TRUE(studio.IsVisible(IDC_PROGRESS));
        EXPECT_EQ(studio.TopLevelWindows(), 1u) << "the run shows itself in the window alone";
        switch (stop) {
        case Stop::kCancelButton:
            studio.Click(IDC_CANCEL);
            break;
        case Stop::kEscape:
            studio.PressKey(VK_ESCAPE);
            break;
        case Stop::kCloseWindow:
            ::PostMessageW(studio.Main(), WM_CLOSE, 0, 0);
            EXPECT_EQ(studio.App().WaitForExit(), 0u) << "the program ends once the run stopped";
            break;
        }
        if (stop != Stop::kCloseWindow) {
            ASSERT_TRUE(studio.WaitUntilIdle());
            EXPECT_EQ(studio.Text(IDC_SUMMARY), kCancelledText);
            EXPECT_TRUE(studio.IsEnabled(IDC_CONVERT));
            EXPECT_FALSE(studio.IsEnabled(IDC_SAVE_REPORT));
            EXPECT_EQ(studio.App().Close(), 0u);
        }
        m_studio.reset();
        EXPECT_EQ(ReadBytes(Path("out.obj")), "older work\n");
        EXPECT_EQ(FolderListing(m_dir), before) << "nothing beside the output";
    }
}

// The window's words name the file (and the line) as the command line's do, and say what
// to do in the window's terms.
TEST_F(StudioGui, BadInputNamesTheFileAndWhatToDoAndWritesNothing)
{
    struct Row {
        const char* name;
        bool keepEverything;
        const char* sculpt;
        const char* advice;
    };
    WriteBytes(Path("bad-index.obj"), "v 0 0 0\nv 1 0 0\nv 1 1 0\n\nf 1 2 9\n");
    WriteBytes(Path("empty.obj"), "");
    const Row rows[] = {
        { "keep everything: a face index out of range", true, "bad-index.obj",
            "Export it again from the sculpting program, or correct that line" },
        { "plain: a sculpt without faces", false, "empty.obj",
            "Check the path in the Sculpt OBJ field" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> arguments;
        if (row.keepEverything)
            arguments.push_back("--preserve");
        arguments.insert(arguments.end(), { Path(row.sculpt), Path("uv.obj"), Path("cli.obj") });
        const CliResult cli = RunCli(arguments);
        EXPECT_EQ(cli.exitCode, 1u);
        ASSERT_FALSE(cli.errors.empty());
        std::string expected = cli.errors;
        while (!expected.empty() && (expected.back() == '\n' || expected.back() == '\r'))
            expected.pop_back();
        expected.erase(std::remove(expected.begin(), expected.end(), '\r'), expected.end());
        std::vector<std::string> parts = { Path(row.sculpt), row.advice };
        if (row.keepEverything) {
            const std::string where = Path(row.sculpt) + ":5: ";
            ASSERT_EQ(expected.rfind(where, 0), 0u) << "FILE:LINE: " << expected;
            // The window's: the line, and the reason as the command line gives it.
            parts.push_back("cannot be read at line 5: " + expected.substr(where.size()));
        }

        const std::vector<std::string> before = FolderListing(m_dir);
        StudioDriver& studio = Start({ row.sculpt, "uv.obj", "out.obj" });
        if (!row.keepEverything)
            studio.Click(IDC_KEEP_EVERYTHING);
        studio.Click(IDC_CONVERT);
        ASSERT_FALSE(studio.WaitUntilIdle()) << "a box tells what is wrong";
        const BoxContents box = studio.App().AnswerBox();
        for (const std::string& part : parts)
            EXPECT_NE(box.text.find(part), std::string::npos) << part << " in:\n" << box.text;
        EXPECT_EQ(box.caption, kStudioTitle);
        EXPECT_EQ(box.owner, studio.Main());
        EXPECT_EQ(FolderListing(m_dir), before) << "nothing written";
        EXPECT_EQ(studio.App().Close(), 0u);
        m_studio.reset();
    }
}

// Every vertex nudged: no face matches by position. The box found them under the transform;
// without it the run ends as the command line's does, pointing to the box by its name, and
// nothing is written.
TEST_F(StudioGui, ANudgedSculptConvertsOnlyWithTheMeshFollowed)
{
    const CliFiles expected = CliConversion("package-nudged.obj", "package-uv.obj", true, true);
    StudioDriver& studio = Start({ "package-nudged.obj", "package-uv.obj", "out.obj" });
    Convert();
    EXPECT_TRUE(BytesEqual(expected.output, ReadBytes(Path("out.obj"))));
    EXPECT_EQ(studio.Text(IDC_SUMMARY),
        "Wrote out.obj. 419 faces: 417 took UVs (0 by position, 417 under the transform, 0 "
        "through the mesh), 2 did not, none ambiguous.");
    ASSERT_TRUE(::DeleteFileA(Path("out.obj").c_str()));

    const CliResult cli = RunCli(
        { "--preserve", Path("package-nudged.obj"), Path("package-uv.obj"), Path("cli.obj") });
    EXPECT_EQ(cli.exitCode, 1u);
    std::string message = cli.errors;
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    message.erase(std::remove(message.begin(), message.end(), '\r'), message.end());
    EXPECT_NE(message.find("--topology"), std::string::npos) << message;

    const std::vector<std::string> before = FolderListing(m_dir);
    studio.Click(IDC_FOLLOW_MESH);
    EXPECT_FALSE(studio.IsChecked(IDC_FOLLOW_MESH));
    studio.Click(IDC_CONVERT);
    ASSERT_FALSE(studio.WaitUntilIdle()) << "a box tells that nothing matched";
    const BoxContents box = studio.App().AnswerBox();
    // What was found, as the command line says it; the box to tick, as the window names it.
    const std::string finding = message.substr(0, message.find(" If the sculpt was moved"));
    ASSERT_NE(finding, message);
    EXPECT_EQ(box.text.rfind(Path("package-nudged.obj") + ":\nN", 0), 0u) << box.text;
    // From "o face of the sculpt": the box starts the sentence with a capital.
    EXPECT_NE(box.text.find(finding.substr(finding.find(": no face") + 3)), std::string::npos)
        << box.text;
    EXPECT_NE(box.text.find("tick Follow the mesh where the sculpt moved"), std::string::npos)
        << box.text;
    EXPECT_EQ(box.text.find("--topology"), std::string::npos) << box.text;
    EXPECT_EQ(box.caption, kStudioTitle);
    EXPECT_EQ(FolderListing(m_dir), before) << "nothing written";
    EXPECT_EQ(studio.Text(IDC_SUMMARY), kNotConvertedText);
}

TEST_F(StudioGui, ToleranceThatIsNotANumberIsRefusedNamingTheField)
{
    StudioDriver& studio = Start({ "package-sculpt.obj", "package-uv.obj", "out.obj" });
    for (const char* text : { "abc", "-0.1", "", "1e", "1e400" }) {
        SCOPED_TRACE(text);
        studio.SetText(IDC_TOLERANCE, text);
        studio.ClickOpening(IDC_CONVERT);
        const BoxContents box = studio.App().AnswerBox();
        EXPECT_EQ(box.text.rfind("Tolerance:", 0), 0u) << box.text;
        EXPECT_EQ(box.text.find("too large") != std::string::npos, text == std::string("1e400"))
            << box.text;
        EXPECT_TRUE(studio.IsVisible(IDC_CONVERT)) << "no run started";
        EXPECT_FALSE(FileExists(Path("out.obj")));
    }
    // A number, but too large for this sculpt: the command line's refusal, nothing written.
    studio.SetText(IDC_TOLERANCE, "0.5");
    studio.Click(IDC_CONVERT);
    ASSERT_FALSE(studio.WaitUntilIdle()) << "a box tells what is wrong";
    const BoxContents refused = studio.App().AnswerBox();
    EXPECT_NE(
        refused.text.find("a tolerance of 0.5 is too large for this sculpt"), std::string::npos)
        << refused.text;
    EXPECT_FALSE(FileExists(Path("out.obj")));
    studio.SetText(IDC_TOLERANCE, " 0.001 ");
    Convert();
    EXPECT_TRUE(FileExists(Path("out.obj")));
}

TEST_F(StudioGui, DroppedFilesFillTheFieldUnderThemOrTheFirstEmptyInput)
{
    StudioDriver& studio = Start({});
    EXPECT_FALSE(studio.IsEnabled(IDC_CONVERT)) << "nothing to convert yet";
    const RECT uvRow = studio.ClientRectOf(IDC_UV_PATH);
    // Five pixels in from the left edge and halfway down, a point well inside the field. The drop
    // is posted, so the test waits for the text instead of reading it at once.
    studio.DropFiles({ Path("uv.obj") }, { uvRow.left + 5, (uvRow.top + uvRow.bottom) / 2 });
    EXPECT_EQ(studio.WaitForText(IDC_UV_PATH, Path("uv.obj")), Path("uv.obj"));
    // The sculpt was empty as well, so the file went by the place of the drop and not to the first
    // empty field.
    EXPECT_EQ(studio.Text(IDC_SCULPT_PATH), "");

    // The picture area is no field, so the rule for the empty input applies, and the sculpt is the
    // one still empty.
    const RECT picture = studio.ClientRectOf(IDC_PICTURE);
    studio.DropFiles({ Path("sculpt.obj") }, { picture.left + 20, picture.top + 20 });
    EXPECT_EQ(studio.WaitForText(IDC_SCULPT_PATH, Path("sculpt.obj")), Path("sculpt.obj"));
    EXPECT_EQ(studio.Text(IDC_OUTPUT_PATH), Path("sculpt-uv.obj")) << "proposed beside the sculpt";
    EXPECT_TRUE(studio.IsEnabled(IDC_CONVERT));

    // A name of the user's own stays when the sculpt changes.
    studio.SetText(IDC_OUTPUT_PATH, Path("mine.obj"));
    // The drop lands on the label, not in the field, and the field already has a path: the whole
    // row takes the file, and the new path replaces the old one.
    const RECT sculptRow = studio.ClientRectOf(IDC_SCULPT_LABEL);
    studio.DropFiles({ Path("package-sculpt.obj") }, { sculptRow.left + 2, sculptRow.top + 2 });
    EXPECT_EQ(studio.WaitForText(IDC_SCULPT_PATH, Path("package-sculpt.obj")),
        Path("package-sculpt.obj"));
    // Without the text typed above, the output would have become "package-sculpt-uv.obj".
    EXPECT_EQ(studio.Text(IDC_OUTPUT_PATH), Path("mine.obj"));
}

TEST_F(StudioGui, OnlyTheSculptGivenProposesTheOutputBesideIt)
{
    StudioDriver& studio = Start({ "package-sculpt.obj" });
    EXPECT_EQ(studio.Text(IDC_OUTPUT_PATH), Path("package-sculpt-uv.obj"));
    EXPECT_FALSE(studio.IsEnabled(IDC_CONVERT)) << "no UV file yet";
    studio.SetText(IDC_SCULPT_PATH, Path("sculpt.obj"));
    EXPECT_EQ(studio.Text(IDC_OUTPUT_PATH), Path("sculpt-uv.obj")) << "the proposal follows";
    studio.SetText(IDC_UV_PATH, Path("uv.obj"));
    // Enter converts, from whichever field has the focus.
    ASSERT_EQ(studio.Text(IDC_SUMMARY), "");
    studio.PressKey(VK_RETURN);
    // The run may be over before a look could catch it going: its summary tells.
    const std::string summary
        = "Wrote sculpt-uv.obj. 384 faces: 384 took UVs (384 by position, 0 under the "
          "transform, 0 through the mesh), 0 did not, none ambiguous.";
    EXPECT_EQ(studio.WaitForText(IDC_SUMMARY, summary), summary);
    ASSERT_TRUE(studio.WaitUntilIdle());
    EXPECT_TRUE(FileExists(Path("sculpt-uv.obj")));
}

TEST_F(StudioGui, EveryMnemonicMovesTheFocusAndEscAtRestLeavesTheWindowOpen)
{
    StudioDriver& studio = Start({ "sculpt.obj", "uv.obj", "out.obj" });
    struct Row {
        char letter;
        int field;
    };
    // Each label's letter reaches the field after it; a button's, the button. Letters go
    // back and forth so that every move is a real one.
    const Row rows[] = {
        { 't', IDC_TOLERANCE },
        { 's', IDC_SCULPT_PATH },
        { 'f', IDC_FACES },
        { 'u', IDC_UV_PATH },
        { 'o', IDC_OUTPUT_PATH },
        { 'm', IDC_FOLLOW_MESH },
        { 'g', IDC_MARK_UNMATCHED },
        { 'k', IDC_KEEP_EVERYTHING },
        { 'S', IDC_SCULPT_PATH },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("Alt+") + row.letter);
        studio.PressAlt(row.letter);
        const HWND focus = studio.WaitForFocus(studio.FocusOf(row.field));
        EXPECT_EQ(focus, studio.FocusOf(row.field))
            << "the focus is on control " << ::GetDlgCtrlID(focus);
    }
    // Alt+M, Alt+G and Alt+K pressed the boxes as well; pressed again (Keep everything
    // first, while the other two are disabled without it), each is as it was.
    EXPECT_FALSE(studio.IsChecked(IDC_FOLLOW_MESH));
    EXPECT_TRUE(studio.IsChecked(IDC_MARK_UNMATCHED));
    EXPECT_FALSE(studio.IsChecked(IDC_KEEP_EVERYTHING));
    EXPECT_FALSE(studio.IsEnabled(IDC_FOLLOW_MESH));
    EXPECT_FALSE(studio.IsEnabled(IDC_MARK_UNMATCHED));
    studio.PressAlt('k');
    for (int wait = 0; wait < 100 && !studio.IsChecked(IDC_KEEP_EVERYTHING); ++wait)
        ::Sleep(50);
    EXPECT_TRUE(studio.IsChecked(IDC_KEEP_EVERYTHING));
    studio.PressAlt('m');
    for (int wait = 0; wait < 100 && !studio.IsChecked(IDC_FOLLOW_MESH); ++wait)
        ::Sleep(50);
    EXPECT_TRUE(studio.IsChecked(IDC_FOLLOW_MESH));
    studio.PressAlt('g');
    for (int wait = 0; wait < 100 && studio.IsChecked(IDC_MARK_UNMATCHED); ++wait)
        ::Sleep(50);
    EXPECT_FALSE(studio.IsChecked(IDC_MARK_UNMATCHED));

    // Esc with no run going does nothing: the window stays, with what it holds.
    studio.PressAlt('u');
    ASSERT_EQ(studio.WaitForFocus(studio.FocusOf(IDC_UV_PATH)), studio.FocusOf(IDC_UV_PATH));
    studio.PressKey(VK_ESCAPE);
    studio.PressKey(VK_ESCAPE);
    ::Sleep(500);
    EXPECT_TRUE(::IsWindow(studio.Main()));
    EXPECT_TRUE(::IsWindowVisible(studio.Main()));
    EXPECT_EQ(studio.TopLevelWindows(), 1u) << "nothing asks either";
    EXPECT_EQ(studio.Text(IDC_UV_PATH), Path("uv.obj"));
    EXPECT_EQ(studio.Focus(), studio.FocusOf(IDC_UV_PATH));
}

TEST_F(StudioGui, TheSummaryNamesTheOutputAndGroupsDigitsAsTheLocaleDoes)
{
    ASSERT_TRUE(
        GenerateObjPair(20000, 3, Path("mid-sculpt.obj").c_str(), Path("mid-uv.obj").c_str()));
    StudioDriver& studio = Start({ "mid-sculpt.obj", "mid-uv.obj", "mid-out.obj" });
    Convert();
    const std::string summary = studio.Text(IDC_SUMMARY);
    SCOPED_TRACE(summary);
    const std::string named = "Wrote mid-out.obj. ";
    ASSERT_EQ(summary.rfind(named, 0), 0u);
    // The count of faces, as the system writes it in the user's locale.
    wchar_t separator[8] = L"";
    ASSERT_GT(::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STHOUSAND, separator, 8), 0);
    const std::string count = summary.substr(named.size(), summary.find(" faces:") - named.size());
    std::string digits;
    for (const char c : count) {
        if (std::isdigit(static_cast<unsigned char>(c)))
            digits += c;
    }
    ASSERT_GE(digits.size(), 5u) << "a count of tens of thousands";
    wchar_t formatted[64] = L"";
    NUMBERFMTW format {};
    format.NumDigits = 0;
    format.Grouping = 3;
    format.lpDecimalSep = const_cast<wchar_t*>(L".");
    format.lpThousandSep = separator;
    ASSERT_GT(::GetNumberFormatEx(
                  LOCALE_NAME_USER_DEFAULT, 0, WideOf(digits).c_str(), &format, formatted, 64),
        0);
    EXPECT_EQ(WideOf(count), formatted);
    EXPECT_NE(count, digits) << "the digits are grouped";
}

TEST_F(StudioGui, ReportAndPictureAreNeverSavedOverTheConversionsFiles)
{
    StudioDriver& studio = Start({ "package-sculpt.obj", "package-uv.obj", "out.obj" });
    Convert();
    // Both files are read before the attempts, so the comparison at the end shows whether any of
    // them wrote.
    const std::string output = ReadBytes(Path("out.obj"));
    const std::string sculpt = ReadBytes(Path("package-sculpt.obj"));
    struct Row {
        int button;
        const char* title;
        const char* target;
    };
    // Each button is aimed at a file of the conversion: the output, the sculpt, and the output
    // again by a longer way.
    const Row rows[] = {
        { IDC_SAVE_REPORT, kSaveReportTitle, "out.obj" },
        { IDC_SAVE_PICTURE, kSavePictureTitle, "package-sculpt.obj" },
        // Another spelling of the same file.
        { IDC_SAVE_REPORT, kSaveReportTitle, "..\\" },
    };
    for (const Row& row : rows) {
        std::string target = row.target;
        // This target is a mark, since the folder's name is known only at run time. For a folder
        // named "t1" it becomes "..\t1\OUT.OBJ": out through the parent, back in, and in capitals,
        // which Windows takes for the same file. A plain comparison of the path texts would miss
        // it.
        if (target == "..\\") {
            const std::string folder = m_dir.substr(m_dir.find_last_of('\\') + 1);
            target = "..\\" + folder + "\\OUT.OBJ";
        }
        SCOPED_TRACE(target);
        studio.ClickOpening(row.button);
        studio.App().ChooseFile(row.title, Path(target));
        // Two boxes come in this order: the file exists, so the file request asks about
        // overwriting first, and the refusal follows once that is answered with yes.
        EXPECT_EQ(studio.App().AnswerBox(IDYES).caption, row.title) << "the overwrite prompt";
        const BoxContents refused = studio.App().AnswerBox();
        EXPECT_NE(refused.text.find("file of the conversion"), std::string::npos) << refused.text;
    }
    EXPECT_EQ(ReadBytes(Path("out.obj")), output);
    EXPECT_EQ(ReadBytes(Path("package-sculpt.obj")), sculpt);
}

// Convert over a file that is there asks first; No leaves everything as it was. The sculpt
// may be the output, the UV file may not, however it is spelt.
TEST_F(StudioGui, AnExistingOutputIsReplacedOnlyWhenTheUserSaysSo)
{
    WriteBytes(Path("out.obj"), "older work\n");
    const CliFiles expected = CliConversion("package-sculpt.obj", "package-uv.obj", true, true);
    for (const char* target : { "out.obj", "package-sculpt.obj" }) {
        SCOPED_TRACE(target);
        const std::string before = ReadBytes(Path(target));
        const std::vector<std::string> listing = FolderListing(m_dir);
        StudioDriver& studio = Start({ "package-sculpt.obj", "package-uv.obj", target });
        studio.ClickOpening(IDC_CONVERT);
        const BoxContents asked = studio.App().AnswerBox(IDNO);
        EXPECT_EQ(asked.caption, kReplaceOutputTitle);
        EXPECT_EQ(asked.text.rfind(Path(target), 0), 0u) << asked.text;
        EXPECT_TRUE(studio.App().NoBoxShown());
        EXPECT_TRUE(studio.IsVisible(IDC_CONVERT)) << "no run started";
        EXPECT_EQ(studio.Text(IDC_SUMMARY), "");
        EXPECT_EQ(ReadBytes(Path(target)), before);
        EXPECT_EQ(FolderListing(m_dir), listing) << "nothing written";

        studio.ClickOpening(IDC_CONVERT);
        EXPECT_EQ(studio.App().AnswerBox(IDYES).caption, kReplaceOutputTitle);
        ASSERT_TRUE(studio.WaitUntilIdle()) << "a box showed";
        EXPECT_TRUE(BytesEqual(expected.output, ReadBytes(Path(target))));
        EXPECT_EQ(studio.App().Close(), 0u);
        m_studio.reset();
    }
}

TEST_F(StudioGui, TheUvFileIsNeverTheOutput)
{
    const std::string uv = ReadBytes(Path("package-uv.obj"));
    const std::string folder = m_dir.substr(m_dir.find_last_of('\\') + 1);
    for (const std::string& target :
        { std::string("package-uv.obj"), "..\\" + folder + "\\PACKAGE-UV.OBJ" }) {
        SCOPED_TRACE(target);
        const std::vector<std::string> listing = FolderListing(m_dir);
        StudioDriver& studio = Start({ "package-sculpt.obj", "package-uv.obj", target });
        studio.ClickOpening(IDC_CONVERT);
        const BoxContents refused = studio.App().AnswerBox();
        EXPECT_NE(refused.text.find("is the UV file"), std::string::npos) << refused.text;
        EXPECT_TRUE(studio.IsVisible(IDC_CONVERT)) << "no run started";
        EXPECT_EQ(ReadBytes(Path("package-uv.obj")), uv);
        EXPECT_EQ(FolderListing(m_dir), listing) << "nothing written";
        EXPECT_EQ(studio.App().Close(), 0u);
        m_studio.reset();
    }
}

// The output's file request asks before it takes a file that is there; Convert does not
// ask again for it, but does once a run has replaced it.
TEST_F(StudioGui, AReplacementAgreedInTheFileRequestIsNotAskedAgain)
{
    WriteBytes(Path("out.obj"), "older work\n");
    StudioDriver& studio = Start({ "package-sculpt.obj", "package-uv.obj" });
    studio.ClickOpening(IDC_OUTPUT_BROWSE);
    studio.App().ChooseFile(kSaveOutputTitle, Path("out.obj"));
    EXPECT_EQ(studio.App().AnswerBox(IDYES).caption, kSaveOutputTitle) << "the overwrite prompt";
    EXPECT_EQ(studio.WaitForText(IDC_OUTPUT_PATH, Path("out.obj")), Path("out.obj"));
    Convert();
    EXPECT_NE(ReadBytes(Path("out.obj")), "older work\n");
    studio.ClickOpening(IDC_CONVERT);
    EXPECT_EQ(studio.App().AnswerBox(IDNO).caption, kReplaceOutputTitle);
}

TEST_F(StudioGui, EveryLabelAndButtonHasItsOwnMnemonic)
{
    StudioDriver& studio = Start({});
    const int ids[] = { IDC_SCULPT_LABEL, IDC_SCULPT_BROWSE, IDC_UV_LABEL, IDC_UV_BROWSE,
        IDC_OUTPUT_LABEL, IDC_OUTPUT_BROWSE, IDC_KEEP_EVERYTHING, IDC_TOLERANCE_LABEL,
        IDC_FOLLOW_MESH, IDC_MARK_UNMATCHED, IDC_CONVERT, IDC_CANCEL, IDC_FACES_LABEL,
        IDC_SAVE_REPORT, IDC_SAVE_PICTURE, IDC_SHOW_IN_FOLDER, IDC_COPY_FACES };
    std::set<char> letters;
    for (const int id : ids) {
        const std::string text = studio.Text(id);
        SCOPED_TRACE(text);
        const auto amp = text.find('&');
        ASSERT_NE(amp, std::string::npos);
        const char letter
            = static_cast<char>(std::tolower(static_cast<unsigned char>(text[amp + 1])));
        EXPECT_TRUE(letters.insert(letter).second) << "the letter is taken";
    }
    EXPECT_EQ(StripMnemonic(studio.Text(IDC_SCULPT_BROWSE)), "Browse\u2026");
    EXPECT_EQ(StripMnemonic(studio.Text(IDC_CONVERT)), "Convert");
    EXPECT_EQ(StripMnemonic(studio.Text(IDC_CANCEL)), "Cancel");
    EXPECT_EQ(StripMnemonic(studio.Text(IDC_KEEP_EVERYTHING)), "Keep everything");
    EXPECT_EQ(
        StripMnemonic(studio.Text(IDC_FOLLOW_MESH)), "Follow the mesh where the sculpt moved");
    // Created top to bottom, so Tab walks them in that order.
    HWND previous = nullptr;
    for (const int id : { IDC_SCULPT_PATH, IDC_UV_PATH, IDC_OUTPUT_PATH, IDC_KEEP_EVERYTHING,
             IDC_TOLERANCE, IDC_FOLLOW_MESH, IDC_MARK_UNMATCHED, IDC_CONVERT, IDC_FACES,
             IDC_SAVE_REPORT, IDC_COPY_FACES }) {
        const HWND control = studio.Control(id);
        if (previous != nullptr) {
            bool after = false;
            for (HWND walk = previous; walk != nullptr; walk = ::GetWindow(walk, GW_HWNDNEXT))
                after = after || walk == control;
            EXPECT_TRUE(after) << id;
        }
        previous = control;
    }
}

TEST_F(StudioGui, SettingsAreKeptAndADamagedFileGivesTheDefaults)
{
    const std::string ini = SettingsFile();
    ASSERT_FALSE(ini.empty());
    const std::string folder = ini.substr(0, ini.rfind('\\'));
    ::CreateDirectoryA(folder.c_str(), nullptr);
    WriteBytes(ini, "[Window]\nLeft=x\nTop=\nRight=-99999999999\n[Folders\nSculpt=");
    {
        StudioDriver& studio = Start({ "sculpt.obj" }, Settings::kKept);
        EXPECT_TRUE(studio.App().NoBoxShown()) << "a damaged file is no error";
        ::SetWindowPos(studio.Main(), nullptr, 40, 50, 700, 520, SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_EQ(studio.App().Close(), 0u);
        m_studio.reset();
    }
    // Kept in UTF-16, which holds every folder's name.
    const std::string bytes = ReadBytes(ini);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    std::string kept;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        kept += bytes[i + 1] == '\0' ? bytes[i] : '?';
    EXPECT_NE(kept.find("Sculpt=" + m_dir), std::string::npos) << kept;
    RECT first {};
    RECT second {};
    {
        StudioDriver& studio = Start({}, Settings::kKept);
        ::GetWindowRect(studio.Main(), &second);
        first = { 40, 50, 740, 570 };
        EXPECT_EQ(studio.App().Close(), 0u);
        m_studio.reset();
    }
    EXPECT_EQ(second.left, first.left);
    EXPECT_EQ(second.top, first.top);
    EXPECT_EQ(second.right - second.left, first.right - first.left);
    EXPECT_EQ(second.bottom - second.top, first.bottom - first.top);
}

} // namespace

namespace {

// Names the code page cannot hold: given on the command line, typed, chosen, dropped and
// named in a box, each reaches the very file and shows as it is.
TEST_F(StudioGui, NamesBeyondTheCodePageReachTheirFilesWhole)
{
    const std::string cyrillic = "\xD0\x9C\xD0\xBE\xD0\xB4\xD0\xB5\xD0\xBB\xD0\xB8"; // Модели
    const std::string cjk = "\xE6\xA8\xA1\xE5\x9E\x8B"; // 模型
    const std::string emoji = "\xF0\x9F\x98\x80"; // 😀
    for (const std::string& folder : { cyrillic, cjk }) {
        const std::string path = Path(folder);
        std::filesystem::create_directory(std::u8string(path.begin(), path.end()));
    }
    const std::string sculpt = cyrillic + "\\sculpt " + cjk + ".obj";
    const std::string uv = cyrillic + "\\uv \xC3\xA4.obj"; // ä
    const std::string output = cjk + "\\out " + emoji + ".obj";
    WriteBytes(Path(sculpt), ReadBytes(Path("package-sculpt.obj")));
    WriteBytes(Path(uv), ReadBytes(Path("package-uv.obj")));
    const CliFiles expected = CliConversion("package-sculpt.obj", "package-uv.obj", true, true);

    // From the command line, converted into the named folder and nowhere else.
    {
        StudioDriver& studio = Start({ sculpt, uv, output });
        EXPECT_EQ(studio.Text(IDC_SCULPT_PATH), Path(sculpt));
        EXPECT_EQ(studio.Text(IDC_OUTPUT_PATH), Path(output));
        Convert();
        // The output named as it is spelt, whatever its characters.
        EXPECT_EQ(studio.Text(IDC_SUMMARY),
            "Wrote out " + emoji
                + ".obj. 419 faces: 417 took UVs (417 by position, 0 under the transform, 0 "
                  "through the mesh), 2 did not, none ambiguous.");
        EXPECT_TRUE(BytesEqual(expected.output, ReadBytes(Path(output))));
        EXPECT_EQ(studio.App().Close(), 0u);
        m_studio.reset();
    }

    StudioDriver& studio = Start({});
    // Typed, character by character, as the keyboard delivers them.
    const std::wstring typed = L"\u6A21\u578B\u03A9\u00E4";
    for (const wchar_t c : typed)
        ::PostMessageW(studio.Control(IDC_OUTPUT_PATH), WM_CHAR, c, 1);
    const std::string typedText = cjk + "\xCE\xA9\xC3\xA4";
    EXPECT_EQ(studio.WaitForText(IDC_OUTPUT_PATH, typedText), typedText);

    // Chosen in the Open request, and dropped.
    studio.ClickOpening(IDC_SCULPT_BROWSE);
    studio.App().ChooseFile(kOpenSculptTitle, Path(sculpt));
    EXPECT_EQ(studio.WaitForText(IDC_SCULPT_PATH, Path(sculpt)), Path(sculpt));
    const RECT uvRow = studio.ClientRectOf(IDC_UV_PATH);
    studio.DropFiles({ Path(uv) }, { uvRow.left + 5, (uvRow.top + uvRow.bottom) / 2 });
    EXPECT_EQ(studio.WaitForText(IDC_UV_PATH, Path(uv)), Path(uv));

    // A failure's box names the file as it is.
    const std::string missing = cyrillic + "\\" + emoji + ".obj";
    studio.SetText(IDC_SCULPT_PATH, Path(missing));
    studio.SetText(IDC_OUTPUT_PATH, Path(cjk + "\\never.obj"));
    studio.Click(IDC_CONVERT);
    ASSERT_FALSE(studio.WaitUntilIdle()) << "a box tells what is wrong";
    const BoxContents box = studio.App().AnswerBox();
    EXPECT_NE(box.text.find(Path(missing)), std::string::npos) << box.text;
    EXPECT_FALSE(FileExists(Path(cjk + "\\never.obj")));
}

// A name with no UTF-8 form (an unpaired surrogate, which Windows names may hold) is refused
// on the command line as a usage error naming the argument, never mapped to another name.
TEST_F(StudioGui, CommandLineNameWithoutUnicodeFormIsAUsageError)
{
    const std::wstring out = WideOf(Path("out")) + L"\xD800.obj";
    const CliResult cli = RunCliLine(L"--preserve \"" + WideOf(Path("package-sculpt.obj"))
        + L"\" \"" + WideOf(Path("package-uv.obj")) + L"\" \"" + out + L"\"");
    EXPECT_EQ(cli.exitCode, 2u) << cli.errors;
    EXPECT_NE(
        cli.errors.find("argument 4 holds a character that is not Unicode text"), std::string::npos)
        << cli.errors;
    const std::vector<std::string> files = FolderListing(m_dir);
    EXPECT_EQ(std::count_if(files.begin(), files.end(),
                  [](const std::string& name) { return name.rfind("out", 0) == 0; }),
        0)
        << "nothing written";
}

} // namespace

namespace {

// The user's decimal separator set in the registry while it lives, as the Region settings
// set it, and put back after.
class DecimalSeparatorScope {
public:
    explicit DecimalSeparatorScope(const wchar_t* separator)
    {
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\International", 0,
                KEY_QUERY_VALUE | KEY_SET_VALUE, &m_key)
            != ERROR_SUCCESS)
            return;
        DWORD bytes = sizeof m_old;
        m_hadOld = ::RegQueryValueExW(
                       m_key, L"sDecimal", nullptr, nullptr, reinterpret_cast<BYTE*>(m_old), &bytes)
            == ERROR_SUCCESS;
        m_set = Set(separator);
    }
    ~DecimalSeparatorScope()
    {
        if (m_key == nullptr)
            return;
        if (m_hadOld)
            Set(m_old);
        else
            ::RegDeleteValueW(m_key, L"sDecimal");
        ::RegCloseKey(m_key);
    }
    DecimalSeparatorScope(const DecimalSeparatorScope&) = delete;
    DecimalSeparatorScope& operator=(const DecimalSeparatorScope&) = delete;
    bool IsSet() const { return m_set; }

private:
    bool Set(const wchar_t* separator)
    {
        const auto bytes = static_cast<DWORD>((std::wcslen(separator) + 1) * sizeof(wchar_t));
        return ::RegSetValueExW(
                   m_key, L"sDecimal", 0, REG_SZ, reinterpret_cast<const BYTE*>(separator), bytes)
            == ERROR_SUCCESS;
    }

    HKEY m_key = nullptr;
    wchar_t m_old[16] = L"";
    bool m_hadOld = false;
    bool m_set = false;
};

std::string Joined(const std::vector<std::string>& lines, const char* end)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + end;
    return text;
}

// The files of every run come back after a restart, the last three of each field in its
// drop-down, the last in the fields; the options come back as they were left.
TEST_F(StudioGui, TheLastFilesAndTheOptionsComeBackAfterARestart)
{
    for (const char* output : { "out1.obj", "out2.obj", "out3.obj", "out4.obj" }) {
        SCOPED_TRACE(output);
        StudioDriver& studio
            = Start({ "package-sculpt.obj", "package-uv.obj", output }, Settings::kKept);
        if (std::string(output) == "out4.obj") {
            // The last run's options, each other than the default.
            studio.Click(IDC_FOLLOW_MESH);
            studio.Click(IDC_MARK_UNMATCHED);
            studio.SetText(IDC_TOLERANCE, "0.0002");
        }
        Convert();
        EXPECT_EQ(studio.Items(IDC_OUTPUT_PATH).front(), Path(output)) << "at once";
        EXPECT_EQ(studio.App().Close(), 0u);
        m_studio.reset();
    }
    StudioDriver& studio = Start({}, Settings::kKept);
    EXPECT_EQ(studio.Items(IDC_OUTPUT_PATH),
        (std::vector<std::string> { Path("out4.obj"), Path("out3.obj"), Path("out2.obj") }));
    EXPECT_EQ(
        studio.Items(IDC_SCULPT_PATH), std::vector<std::string> { Path("package-sculpt.obj") })
        << "the same file once";
    EXPECT_EQ(studio.Items(IDC_UV_PATH), std::vector<std::string> { Path("package-uv.obj") });
    EXPECT_EQ(studio.Text(IDC_SCULPT_PATH), Path("package-sculpt.obj"));
    EXPECT_EQ(studio.Text(IDC_UV_PATH), Path("package-uv.obj"));
    EXPECT_EQ(studio.Text(IDC_OUTPUT_PATH), Path("out4.obj"));
    EXPECT_TRUE(studio.IsChecked(IDC_KEEP_EVERYTHING));
    EXPECT_FALSE(studio.IsChecked(IDC_FOLLOW_MESH));
    EXPECT_TRUE(studio.IsChecked(IDC_MARK_UNMATCHED));
    EXPECT_EQ(studio.Text(IDC_TOLERANCE), "0.0002");
    // A file taken from the drop-down by the keyboard is the field's, as if typed.
    ::DeleteFileA(Path("out4.obj").c_str());
    Convert();
    studio.PressAlt('o');
    ASSERT_EQ(
        studio.WaitForFocus(studio.FocusOf(IDC_OUTPUT_PATH)), studio.FocusOf(IDC_OUTPUT_PATH));
    for (int press = 0; press < 4 && studio.Text(IDC_OUTPUT_PATH) != Path("out2.obj"); ++press) {
        studio.PressKey(VK_DOWN);
        ::Sleep(200);
    }
    EXPECT_EQ(studio.Text(IDC_OUTPUT_PATH), Path("out2.obj"));
    EXPECT_EQ(studio.Text(IDC_SUMMARY).rfind(kStaleSummary, 0), 0u) << studio.Text(IDC_SUMMARY);
    // Paths given on the command line win over the remembered ones.
    EXPECT_EQ(studio.App().Close(), 0u);
    m_studio.reset();
    StudioDriver& given = Start({ "sculpt.obj" }, Settings::kKept);
    EXPECT_EQ(given.Text(IDC_SCULPT_PATH), Path("sculpt.obj"));
    EXPECT_EQ(given.Text(IDC_UV_PATH), "");
    EXPECT_EQ(given.Text(IDC_OUTPUT_PATH), Path("sculpt-uv.obj"));
}

// The faces without UVs reach the clipboard whole, by the Copy button and by Ctrl+C in the
// list, as the list's numbers one a line.
TEST_F(StudioGui, TheClipboardHoldsTheListOfFacesWithoutUvs)
{
    StudioDriver& studio = Start({ "sculpt.obj", "uv-holes.obj", "out.obj" });
    studio.Click(IDC_KEEP_EVERYTHING);
    EXPECT_FALSE(studio.IsEnabled(IDC_COPY_FACES)) << "nothing to copy yet";
    Convert();
    const std::vector<std::string> listed = studio.FaceList();
    ASSERT_EQ(listed.size(), 12u);
    StudioDriver::EmptyClipboard();
    studio.Click(IDC_COPY_FACES);
    EXPECT_EQ(studio.ClipboardText(), Joined(listed, "\r\n"));

    StudioDriver::EmptyClipboard();
    studio.PressAlt('f');
    ASSERT_EQ(studio.WaitForFocus(studio.Control(IDC_FACES)), studio.Control(IDC_FACES));
    studio.PressCtrl('C');
    EXPECT_EQ(studio.ClipboardText(), Joined(listed, "\r\n"));
    // C alone is the list's own key.
    StudioDriver::EmptyClipboard();
    studio.PressKey('C');
    ::Sleep(200);
    EXPECT_EQ(studio.ClipboardText(), "");
}

// Once a field changes, the summary says it is from before and the picture is gone; the
// next run shows its own.
TEST_F(StudioGui, AFieldChangedMarksTheResultAsOutOfDate)
{
    struct Row {
        const char* name;
        int id;
        const char* text; // null: the box is clicked
    };
    const Row rows[] = {
        { "the UV path", IDC_UV_PATH, "package-uv-copy.obj" },
        { "the tolerance", IDC_TOLERANCE, "0.0002" },
        { "Follow the mesh", IDC_FOLLOW_MESH, nullptr },
        { "Mark faces", IDC_MARK_UNMATCHED, nullptr },
    };
    WriteBytes(Path("package-uv-copy.obj"), ReadBytes(Path("package-uv.obj")));
    StudioDriver& studio = Start({ "package-sculpt.obj", "package-uv.obj", "out.obj" });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ::DeleteFileA(Path("out.obj").c_str());
        Convert();
        studio.WaitForPicture();
        const std::string summary = studio.Text(IDC_SUMMARY);
        ASSERT_EQ(summary.rfind("Wrote out.obj. ", 0), 0u) << summary;
        if (row.text != nullptr)
            studio.SetText(row.id, row.id == IDC_UV_PATH ? Path(row.text) : row.text);
        else
            studio.Click(row.id);
        EXPECT_EQ(
            studio.WaitForText(IDC_SUMMARY, kStaleSummary + summary), kStaleSummary + summary);
        EXPECT_EQ(studio.Text(IDC_PICTURE), kPictureStale);
        // The legend's red square names the red: it is left out.
        const StudioDriver::Shot picture = studio.Screenshot(studio.Control(IDC_PICTURE));
        const RECT legend = { 0, studio.PictureArea().bottom, picture.width, picture.height };
        EXPECT_EQ(CountReservedRed(picture, &legend), 0) << "the old picture is gone";
        // A second change leaves the mark as it is.
        studio.SetText(IDC_TOLERANCE, "0.0003");
        EXPECT_EQ(studio.Text(IDC_SUMMARY), kStaleSummary + summary);
    }
    ::DeleteFileA(Path("out.obj").c_str());
    Convert();
    EXPECT_EQ(studio.Text(IDC_SUMMARY).rfind("Wrote out.obj. ", 0), 0u);
}

// Under a locale that writes a decimal comma, "0,0002" is the tolerance the command line
// takes as 0.0002: the same bytes.
TEST_F(StudioGui, ADecimalCommaIsTakenWhereTheLocaleWritesOne)
{
    const DecimalSeparatorScope comma(L",");
    ASSERT_TRUE(comma.IsSet());
    const CliFiles expected = CliConversion("package-sculpt.obj", "package-uv.obj", true, false);
    StudioDriver& studio = Start({ "package-sculpt.obj", "package-uv.obj", "out.obj" });
    EXPECT_EQ(studio.Text(IDC_TOLERANCE), "0,0001") << "the default in the locale's form";
    studio.Click(IDC_FOLLOW_MESH);
    studio.SetText(IDC_TOLERANCE, "x");
    studio.ClickOpening(IDC_CONVERT);
    const BoxContents box = studio.App().AnswerBox();
    EXPECT_NE(box.text.find("such as 0,0001."), std::string::npos) << box.text;
    studio.SetText(IDC_TOLERANCE, "0,0001");
    Convert();
    EXPECT_TRUE(ReadBytes(Path("out.obj")) == expected.output) << "the command line's bytes";
}

// A long path shows its end, the file's name, not its start.
TEST_F(StudioGui, ALongPathShowsItsFileName)
{
    const std::string folder = Path(std::string(150, 'd'));
    ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
    WriteBytes(folder + "\\sculpt.obj", ReadBytes(Path("sculpt.obj")));
    StudioDriver& studio = Start({ std::string(150, 'd') + "\\sculpt.obj" });
    const HWND field = studio.FieldOf(IDC_SCULPT_PATH);
    ASSERT_NE(field, nullptr);
    // The edit field's first character shown, and where the last one stands.
    const auto first = ::SendMessageW(field, EM_GETFIRSTVISIBLELINE, 0, 0);
    EXPECT_GT(first, 100) << "the start of the path scrolled away";
    const auto length = ::SendMessageW(field, WM_GETTEXTLENGTH, 0, 0);
    const LRESULT at = ::SendMessageW(field, EM_POSFROMCHAR, static_cast<WPARAM>(length - 1), 0);
    RECT client {};
    ::GetClientRect(field, &client);
    EXPECT_NE(at, -1);
    EXPECT_LT(static_cast<short>(LOWORD(at)), client.right) << "the name's end is in sight";
}

// With Mark faces without UVs, the window writes what the command line's --mark-unmatched
// writes: the faces without UVs under a group of their own.
TEST_F(StudioGui, MarkFacesWithoutUvsWritesTheCommandLinesGroup)
{
    StudioDriver& studio = Start({ "package-sculpt.obj", "package-uv.obj", "out.obj" });
    EXPECT_FALSE(studio.IsChecked(IDC_MARK_UNMATCHED)) << "off by default";
    studio.Click(IDC_FOLLOW_MESH);
    studio.Click(IDC_MARK_UNMATCHED);
    Convert();
    const CliResult cli = RunCli({ "--preserve", "--mark-unmatched", Path("package-sculpt.obj"),
        Path("package-uv.obj"), Path("cli-out.obj") });
    ASSERT_EQ(cli.exitCode, 0u) << cli.errors;
    const std::string output = ReadBytes(Path("out.obj"));
    EXPECT_TRUE(output == ReadBytes(Path("cli-out.obj"))) << "the command line's bytes";
    EXPECT_NE(output.find("\ng veltrano_no_uvs\n"), std::string::npos);
    // Plain mode has no such group: the box goes with Keep everything.
    studio.Click(IDC_KEEP_EVERYTHING);
    EXPECT_FALSE(studio.IsEnabled(IDC_MARK_UNMATCHED));
}

} // namespace
