/*
 * Gives tests their data paths and private scratch folders, and moves whole files in and out of
 * strings in binary mode, so that line endings survive a byte comparison. Paths made by a
 * ScratchDir go to ReadBytes, WriteBytes and FileExists, which convert them through Native; the
 * strings read back then meet in BytesEqual.
 */
#include "support/test_support.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Test programs of other builds or checkouts may run the same test at the same moment on one
// machine; the process number keeps their scratch folders apart.
long ProcessNumber()
{
#ifdef _WIN32
    return _getpid();
#else
    return static_cast<long>(getpid());
#endif
}

} // namespace

std::string DataPath(const std::string& name)
{
    return std::string(VELTRANO_TEST_DATA_DIR) + "/" + name;
}

ScratchDir::ScratchDir()
{
    // Keeps apart several folders made within one test, as for its inputs and its output.
    static std::atomic<int> counter { 0 };
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info != nullptr ? std::string(info->test_suite_name()) + "." + info->name()
                                       : std::string("scratch");
    // Parameterized tests have slashes in their names, which would nest folders:
    // "Meshes/EdgeTableTest" becomes "Meshes_EdgeTableTest".
    for (char& c : name) {
        if (c == '/')
            c = '_';
    }
    fs::path dir = fs::temp_directory_path()
        / ("veltrano-" + name + "-" + std::to_string(ProcessNumber()) + "-"
            + std::to_string(counter++));
    // An earlier process with the same number may have left its folder behind. Both calls throw on
    // failure.
    fs::remove_all(dir);
    fs::create_directories(dir);
    m_path = dir.generic_string();
}

ScratchDir::~ScratchDir()
{
    // Write permission comes back first, since a read-only folder cannot be emptied; errors are
    // dropped because a destructor must not throw.
    std::error_code ignored;
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(m_path, ignored);
}

namespace {

// The programs' paths are UTF-8 on Windows too (the framework's wide calls take them so);
// the tests name files the same way.
fs::path Native(const std::string& path)
{
#ifdef _WIN32
    return fs::path(std::u8string(path.begin(), path.end()));
#else
    return fs::path(path);
#endif
}

} // namespace

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(Native(path), std::ios::binary);
    std::ostringstream bytes;
    // A missing file gives an empty string, just as an empty one does.
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(Native(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path)
{
    std::error_code ignored;
    return fs::exists(Native(path), ignored);
}

namespace {
std::string Excerpt(const std::string& bytes, size_t at)
{
    // The test keeps the unsigned subtraction from wrapping: 50 shows bytes 30 to 69, 5 starts at
    // 0.
    const size_t from = at > 20 ? at - 20 : 0;
    std::string out;
    for (size_t i = from; i < bytes.size() && i < at + 20; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '\n')
            out += "\\n";
        else if (c < 0x20 || c >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else
            out += static_cast<char>(c);
    }
    return out;
}
} // namespace

::testing::AssertionResult BytesEqual(const std::string& expected, const std::string& actual)
{
    if (expected == actual)
        return ::testing::AssertionSuccess();
    // When one string is a prefix of the other, this stops at the shorter length: "ab" against
    // "abc" gives 2.
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
        ++at;
    return ::testing::AssertionFailure()
        << "first difference at byte " << at << " (expected " << expected.size() << " bytes, got "
        << actual.size() << ")\n  expected: \"" << Excerpt(expected, at) << "\"\n  actual:   \""
        << Excerpt(actual, at) << "\"";
}
