// Inputs that fail to load: whatever the fault, false, quickly, with an empty mesh, and
// never a buffer sized by a length that cannot be read.
#include "mesh/obj_mesh.h"

#include "support/fault_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

class LoadFaultTest : public ::testing::Test {
protected:
    // A mesh that already holds elements, so that "empty afterwards" shows the clear.
    void Prefill()
    {
        m_mesh.ParseObjLine("v 1 2 3");
        m_mesh.ParseObjLine("vt 0.5 0.5");
        m_mesh.ParseObjLine("f 1/1 1/1 1/1 1/1");
    }
    void ExpectEmpty() const
    {
        EXPECT_EQ(m_mesh.m_vertices.GetCount(), 0);
        EXPECT_EQ(m_mesh.m_texCoords.GetCount(), 0);
        EXPECT_EQ(m_mesh.m_faces.GetCount(), 0);
    }

    CObjMesh m_mesh;
    ScratchDir m_dir;
};

// Not in the Windows build: under the emulated Wine we test with, the 4 GiB resize never
// returns and the test process then loses its connection to Wine's server. The length
// check itself is the same portable code as natively.
#ifndef _WIN32
TEST_F(LoadFaultTest, LengthsFrom4GiBOnAreRefusedWithoutAllocatingForThem)
{
    // Sparse files: no disk space, but the length query reports the full size. 2^32 - 1
    // itself would have to be read whole, which is no unit test.
    for (const uint64_t length : { uint64_t { 1 } << 32, (uint64_t { 1 } << 32) + 1 }) {
        SCOPED_TRACE(length);
        const std::string path = m_dir.File("huge.obj");
        WriteBytes(path, "v 1 2 3\n");
        std::error_code error;
        std::filesystem::resize_file(path, length, error);
        if (error)
            GTEST_SKIP() << "no sparse file of " << length << " bytes here: " << error.message();
        Prefill();
        RecordAllocations allocations;
        EXPECT_FALSE(m_mesh.LoadObjFile(path));
        EXPECT_LT(allocations.Largest(), std::size_t { 1 } << 20);
        ExpectEmpty();
        std::filesystem::remove(path, error);
    }
}

#endif

TEST_F(LoadFaultTest, ReadShorterThanTheLengthFails)
{
    // A kernel attribute file reports a page as its length and delivers a line: the load
    // must not split the never-filled rest of its buffer.
    const std::string path =
#ifdef _WIN32
        "Z:/sys/kernel/mm/transparent_hugepage/enabled";
#else
        "/sys/kernel/mm/transparent_hugepage/enabled";
#endif
    std::error_code error;
    const auto reported = std::filesystem::file_size(path, error);
    const std::string delivered = ReadBytes(path);
    if (error || delivered.empty() || reported <= delivered.size())
        GTEST_SKIP() << "no file here whose read delivers less than its length";
    Prefill();
    EXPECT_FALSE(m_mesh.LoadObjFile(path));
    ExpectEmpty();
}

#ifndef _WIN32
TEST_F(LoadFaultTest, NoRegularFile)
{
    const std::string fifo = m_dir.File("pipe.obj");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Character devices have no length, and one of them would never end.
    for (const std::string& path : { fifo, std::string("/dev/zero"), std::string("/dev/null") }) {
        SCOPED_TRACE(path);
        Prefill();
        EXPECT_FALSE(m_mesh.LoadObjFile(path));
        ExpectEmpty();
    }
}

TEST_F(LoadFaultTest, UnreadableInput)
{
    // Root reads whatever the permission bits say, so the load runs in a child process
    // without root's privileges.
    const std::string path = m_dir.File("locked.obj");
    const std::string control = m_dir.File("open.obj");
    WriteBytes(path, "v 1 2 3\n");
    WriteBytes(control, "v 1 2 3\n");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    const int result = RunUnprivileged([&] {
        CObjMesh mesh;
        const bool controlLoaded = mesh.LoadObjFile(control);
        const bool loaded = mesh.LoadObjFile(path);
        return (loaded ? 1 : 0) | (mesh.m_vertices.GetCount() != 0 ? 2 : 0)
            | (controlLoaded ? 0 : 4);
    });
    if (result < 0)
        GTEST_SKIP() << "could not drop privileges; root ignores file permissions";
    EXPECT_EQ(result, 0) << "1: loaded anyway, 2: mesh not cleared, 4: a readable file failed";
}
#endif

} // namespace
