// The screenshots of the README, opt-in, for scripts/studio-shots.sh: the window at rest,
// after a run where a few faces of a dense model found no UVs and one where one face in
// seven did not, the model turned, and a face of the list selected. Each is written as a
// BMP of the window's client area into VELTRANO_SHOTS_DIR (a Windows path); the script
// turns them into PNG files. Skipped unless that is set.
#include "studio_driver.h"

#include "studio/res/resource.h"
#include "support/test_support.h"

#include "bench/gen_obj.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A 24-bit BMP, rows bottom up, each padded to four bytes.
void WriteBmp(const StudioDriver::Shot& shot, const std::string& path)
{
    const int rowBytes = (shot.width * 3 + 3) / 4 * 4;
    const uint32_t imageBytes
        = static_cast<uint32_t>(rowBytes) * static_cast<uint32_t>(shot.height);
    std::string bytes(54 + imageBytes, '\0');
    const auto put32 = [&](std::size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xFF);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, 54 + imageBytes);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(shot.width));
    put32(22, static_cast<uint32_t>(shot.height));
    bytes[26] = 1;
    bytes[28] = 24;
    put32(34, imageBytes);
    for (int y = 0; y < shot.height; ++y) {
        char* row = bytes.data() + 54
            + static_cast<std::size_t>(shot.height - 1 - y) * static_cast<std::size_t>(rowBytes);
        for (int x = 0; x < shot.width; ++x) {
            const uint32_t pixel = shot.pixels[static_cast<std::size_t>(y * shot.width + x)];
            row[3 * x] = static_cast<char>(pixel & 0xFF);
            row[3 * x + 1] = static_cast<char>(pixel >> 8 & 0xFF);
            row[3 * x + 2] = static_cast<char>(pixel >> 16 & 0xFF);
        }
    }
    WriteBytes(path, bytes);
}

// `obj` without the faces for which drop(n) holds, n counting faces from 1.
template <class Drop> std::string WithoutFaces(const std::string& obj, Drop&& drop)
{
    std::istringstream in(obj);
    std::string out;
    std::string line;
    long face = 0;
    while (std::getline(in, line)) {
        if (line.rfind("f ", 0) == 0 && drop(++face))
            continue;
        out += line;
        out += '\n';
    }
    return out;
}

TEST(StudioShots, Take)
{
    const char* folder = std::getenv("VELTRANO_SHOTS_DIR");
    if (folder == nullptr || *folder == '\0')
        GTEST_SKIP() << "set VELTRANO_SHOTS_DIR";
    const std::string shots = folder;
    // A folder as an artist's, so that the fields show nothing of the machine taking them.
    const std::string dir = "C:\\Art";
    ::CreateDirectoryA(dir.c_str(), nullptr);
    const std::string sculpt = dir + "\\head-sculpt.obj";
    const std::string uv = dir + "\\head-uv.obj";
    ASSERT_TRUE(GenerateObjPair(400000, 3, sculpt.c_str(), uv.c_str()));
    const std::string uvText = ReadBytes(uv);
    WriteBytes(dir + "\\head-uv-few.obj", WithoutFaces(uvText, [](long n) {
        return n == 20000 || n == 91000 || n == 150001 || n == 233333 || n == 310000;
    }));
    WriteBytes(dir + "\\head-uv-many.obj", WithoutFaces(uvText, [](long n) { return n % 7 == 0; }));

    struct Shot {
        const char* name;
        const char* uv;
        bool convert;
        bool turn;
        bool select;
    };
    const Shot rows[] = {
        { "studio-rest", "head-uv-few.obj", false, false, false },
        { "studio-few", "head-uv-few.obj", true, false, false },
        { "studio-many", "head-uv-many.obj", true, false, false },
        { "studio-turned", "head-uv-many.obj", true, true, false },
        { "studio-selected", "head-uv-few.obj", true, false, true },
    };
    for (const Shot& row : rows) {
        SCOPED_TRACE(row.name);
        StudioDriver studio({ sculpt, dir + "\\" + row.uv, dir + "\\head-sculpt-uv.obj" });
        ::SetWindowPos(studio.Main(), nullptr, 0, 0, 1100, 740, SWP_NOZORDER | SWP_NOACTIVATE);
        // The plain mode: the generated pair is one, and it is the quicker here.
        studio.Click(IDC_KEEP_EVERYTHING);
        if (row.convert) {
            studio.Click(IDC_CONVERT);
            ASSERT_TRUE(studio.WaitUntilIdle()) << "a box showed";
            studio.WaitForPicture();
        }
        const RECT area = row.convert ? studio.PictureArea() : RECT {};
        if (row.select) {
            studio.SelectFaceLines({ 0 });
            studio.WaitForPicture();
        }
        if (row.turn) {
            const POINT front
                = { area.right / 3 + (area.right - area.right / 3) / 4, area.bottom / 2 };
            studio.DragOnPicture(
                front, { front.x + area.right / 9, front.y - area.bottom / 8 }, 10);
            studio.WaitForPicture();
        }
        ::Sleep(300);
        WriteBmp(studio.Screenshot(studio.Main()), shots + "\\" + row.name + ".bmp");
        EXPECT_EQ(studio.App().Close(), 0u);
        ::DeleteFileA((dir + "\\head-sculpt-uv.obj").c_str());
    }
    for (const char* name :
        { "head-sculpt.obj", "head-uv.obj", "head-uv-few.obj", "head-uv-many.obj" })
        ::DeleteFileA((dir + "\\" + name).c_str());
    ::RemoveDirectoryA(dir.c_str());
}

} // namespace
