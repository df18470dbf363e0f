// Saving under faults: whatever fails, the file that stood at the target is byte for
// byte as before, and nothing of ours is left beside it, while files that only look
// like ours are never touched.
#include "transfer/merged_save.h"

#include "framework/file.h"
#include "oracle/oracle.h"
#include "transfer/uv_merge.h"

#include "support/alloc_failure.h"
#include "support/fault_support.h"
#include "support/mesh_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <optional>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

struct MeshBytes {
    std::string vertices;
    std::string texCoords;
    std::string faces;
    bool operator==(const MeshBytes&) const = default;
};

template <class T> std::string Bytes(const CArray<T>& array)
{
    return std::string(reinterpret_cast<const char*>(array.GetData()),
        static_cast<std::size_t>(array.GetCount()) * sizeof(T));
}

MeshBytes Snapshot(const CObjMesh& mesh)
{
    return { Bytes(mesh.m_vertices), Bytes(mesh.m_texCoords), Bytes(mesh.m_faces) };
}

enum class Fault { kMemory, kDisk };

// One fault while in scope: the framework's allocations failing from the at-th on, or the
// disk full from byte `at` (not on Windows, which has no per-process file-size limit).
class InjectedFault {
public:
    InjectedFault(Fault fault, long at)
    {
        if (fault == Fault::kMemory)
            m_memory.emplace(at);
#ifndef _WIN32
        else
            m_disk.emplace(static_cast<rlim_t>(at));
#endif
    }

private:
    std::optional<FailAllocations> m_memory;
#ifndef _WIN32
    std::optional<FileSizeLimit> m_disk;
#endif
};

class SaveFaultTest : public ::testing::Test {
protected:
    void SetUp() override { MakeGrid(3); }

    // An n x n grid of quads; the UV source lists them backwards, each starting at
    // another corner, so that every face is found through the matcher's index.
    void MakeGrid(int n)
    {
        m_sculpt.Clear();
        m_uv.Clear();
        for (int y = 0; y <= n; ++y) {
            for (int x = 0; x <= n; ++x)
                m_sculpt.m_vertices.Add({ static_cast<float>(x), static_cast<float>(y), 0 });
        }
        const int32_t vertexCount = m_sculpt.m_vertices.GetCount();
        for (int32_t i = 0; i < vertexCount; ++i)
            m_uv.m_texCoords.Add(
                { static_cast<float>(i) / static_cast<float>(vertexCount), 0.5f, 0 });
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                const int32_t v = (n + 1) * y + x;
                AddQuad(m_sculpt, { v, 0, v + 1, 0, v + n + 2, 0, v + n + 1, 0 });
            }
        }
        for (int32_t i = m_sculpt.m_faces.GetCount() - 1; i >= 0; --i) {
            const ObjQuad& f = m_sculpt.m_faces[i];
            AddQuad(m_uv,
                { f.Vertex(1), f.Vertex(1), f.Vertex(2), f.Vertex(2), f.Vertex(3), f.Vertex(3),
                    f.Vertex(0), f.Vertex(0) });
        }
    }

    // Faces over several megabytes of output, written while later ones are still matched.
    void MakeManyFaces() { MakeGrid(200); }

    // Enough positions that the output needs a second block.
    void MakeLarge()
    {
        for (int i = 0; i < 40000; ++i)
            m_sculpt.m_vertices.Add({ 0.25f, static_cast<float>(i), -0.75f });
    }

    // What a save without faults must write: the literal loop's merge, as the writer
    // writes it.
    std::string Expected()
    {
        CObjMesh merged;
        // The literal loop is quadratic; on many faces the matcher held equal to it stands in.
        if (m_sculpt.m_faces.GetCount() > 1000)
            MergeUVs(m_sculpt, m_uv, merged, kFaceMatchTolerance);
        else
            MergeUVsLiteral(m_sculpt, m_uv, merged, kFaceMatchTolerance);
        ScratchDir elsewhere;
        return MergedObjBytes(merged, elsewhere.File("out.obj"));
    }

    void ExpectUntouched(const std::vector<std::string>& entriesBefore)
    {
        EXPECT_EQ(ReadBytes(m_target), kOld);
        EXPECT_EQ(ReadBytes(m_stale), kStale);
        EXPECT_EQ(DirEntries(m_dir.Path()), entriesBefore);
    }

    const std::string kOld = "the previous output, which must survive";
    const std::string kStale = "not ours, though the name looks it";
    CObjMesh m_sculpt;
    CObjMesh m_uv;
    ScratchDir m_dir;
    std::string m_target = m_dir.File("out.obj");
    // A name like those of the files the save writes beside the target.
    std::string m_stale = m_target + ".veltrano-0.tmp";
};

TEST_F(SaveFaultTest, NamesLikeOurTemporaryFilesAreLeftAlone)
{
    WriteBytes(m_target, kOld);
    WriteBytes(m_stale, kStale);
    std::filesystem::create_directory(m_target + ".veltrano-1.tmp");
    const std::vector<std::string> before = DirEntries(m_dir.Path());
    const std::string expected = Expected();
    ASSERT_TRUE(SaveMergedObj(m_sculpt, m_uv, m_target, kFaceMatchTolerance));
    EXPECT_TRUE(BytesEqual(expected, ReadBytes(m_target)));
    EXPECT_EQ(ReadBytes(m_stale), kStale);
    EXPECT_EQ(DirEntries(m_dir.Path()), before);
}

TEST_F(SaveFaultTest, TargetOrItsDirectoryHeldReadOnly)
{
    WriteBytes(m_target, kOld);
    WriteBytes(m_stale, kStale);
    const std::vector<std::string> before = DirEntries(m_dir.Path());
    // The target refuses the probe; the directory lets the probe through (the target
    // itself is writable) and refuses the file written beside it.
    for (const std::string& held : { m_target, m_dir.Path() }) {
        SCOPED_TRACE(held);
        ReadOnlyHold hold(held);
        if (!hold.Held()) {
            std::cout << "[ SKIPPED  ] cannot hold " << held << " read-only here\n";
            continue;
        }
        EXPECT_FALSE(SaveMergedObj(m_sculpt, m_uv, m_target, kFaceMatchTolerance));
        ExpectUntouched(before);
    }
}

TEST_F(SaveFaultTest, MergeOutOfMemoryAtEachAllocation)
{
    // Every allocation of the merge, the matcher's index included: the failure surfaces,
    // the inputs are untouched, nothing leaks (AddressSanitizer), and the next merge
    // gives the literal loop's result.
    const MeshBytes sculptBefore = Snapshot(m_sculpt);
    const MeshBytes uvBefore = Snapshot(m_uv);
    long allocations = 0;
    {
        CObjMesh merged;
        FailAllocations none(1000);
        MergeUVs(m_sculpt, m_uv, merged, kFaceMatchTolerance);
        allocations = none.Seen();
    }
    ASSERT_GT(allocations, 3);
    for (long failAt = 0; failAt < allocations; ++failAt) {
        SCOPED_TRACE(failAt);
        CObjMesh merged;
        {
            FailAllocations fail(failAt);
            EXPECT_THROW(MergeUVs(m_sculpt, m_uv, merged, kFaceMatchTolerance), CMemoryException);
        }
        EXPECT_TRUE(Snapshot(m_sculpt) == sculptBefore);
        EXPECT_TRUE(Snapshot(m_uv) == uvBefore);
    }
    CObjMesh fast;
    CObjMesh literal;
    EXPECT_EQ(MergeUVs(m_sculpt, m_uv, fast, kFaceMatchTolerance), 9);
    MergeUVsLiteral(m_sculpt, m_uv, literal, kFaceMatchTolerance);
    EXPECT_TRUE(Snapshot(fast) == Snapshot(literal));
}

// Memory running out at any one allocation, or the disk filling up at a chosen byte: the
// save raises the framework's failure, and the file that stood at the target is as it
// was, with nothing beside it. Once the fault is lifted (the disk then holds exactly the
// output), the same save writes the reference's bytes.
TEST_F(SaveFaultTest, OutOfMemoryOrDiskFullKeepsTheOldFile)
{
    // For a memory row, every allocation of the save in turn; for a disk row, the byte the
    // disk is full from (kLastByte: the output's last, the closing zero byte).
    constexpr long kEveryAllocation = -1;
    constexpr long kLastByte = -2;
    enum class Size { kSmall, kLarge, kManyFaces };
    struct Row {
        const char* name;
        Size size;
        Fault fault;
        long at;
    };
    const Row rows[] = {
        { "out of memory, one block", Size::kSmall, Fault::kMemory, kEveryAllocation },
#ifndef _WIN32
        { "disk full at the first byte", Size::kSmall, Fault::kDisk, 0 },
        { "disk full inside the header", Size::kSmall, Fault::kDisk, 20 },
        { "disk full at the last byte", Size::kSmall, Fault::kDisk, kLastByte },
        { "disk full inside the second block", Size::kLarge, Fault::kDisk, (1 << 20) + 100 },
        { "disk full at the last byte of two blocks", Size::kLarge, Fault::kDisk, kLastByte },
        { "disk full among the faces", Size::kManyFaces, Fault::kDisk, (3 << 20) + 100 },
        { "disk full at the last byte of many faces", Size::kManyFaces, Fault::kDisk, kLastByte },
#endif
        { "out of memory, two blocks", Size::kLarge, Fault::kMemory, kEveryAllocation },
        { "out of memory, many faces", Size::kManyFaces, Fault::kMemory, kEveryAllocation },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.size == Size::kLarge && m_sculpt.m_vertices.GetCount() < 1000)
            MakeLarge();
        if (row.size == Size::kManyFaces && m_sculpt.m_faces.GetCount() < 1000)
            MakeManyFaces();
        const std::string expected = Expected();
        std::vector<long> faultsAt;
        if (row.at == kEveryAllocation) {
            FailAllocations none(std::numeric_limits<long>::max());
            ScratchDir elsewhere;
            ASSERT_TRUE(
                SaveMergedObj(m_sculpt, m_uv, elsewhere.File("out.obj"), kFaceMatchTolerance));
            for (long n = 0; n < none.Seen(); ++n)
                faultsAt.push_back(n);
        } else {
            faultsAt.push_back(
                row.at == kLastByte ? static_cast<long>(expected.size()) - 1 : row.at);
        }
        for (const long at : faultsAt) {
            SCOPED_TRACE(at);
            WriteBytes(m_target, kOld);
            WriteBytes(m_stale, kStale);
            const std::vector<std::string> before = DirEntries(m_dir.Path());
            try {
                InjectedFault fault(row.fault, at);
                SaveMergedObj(m_sculpt, m_uv, m_target, kFaceMatchTolerance);
                ADD_FAILURE() << "no failure raised";
            } catch (const CMemoryException&) {
                EXPECT_EQ(row.fault, Fault::kMemory);
            } catch (const CFileException& e) {
                EXPECT_EQ(row.fault, Fault::kDisk);
                EXPECT_EQ(e.GetCause(), CFileException::diskFull);
                EXPECT_EQ(e.GetFileName(), AfxFullPath(m_target));
                EXPECT_EQ(e.GetErrorMessage(),
                    "Disk full while accessing " + AfxFullPath(m_target) + ".");
            }
            ExpectUntouched(before);
        }
        {
            InjectedFault lifted(row.fault,
                row.fault == Fault::kDisk ? static_cast<long>(expected.size())
                                          : std::numeric_limits<long>::max());
            EXPECT_TRUE(SaveMergedObj(m_sculpt, m_uv, m_target, kFaceMatchTolerance));
        }
        EXPECT_TRUE(BytesEqual(expected, ReadBytes(m_target)));
        EXPECT_EQ(ReadBytes(m_stale), kStale);
    }
}

TEST_F(SaveFaultTest, MergeRaisingAfterManyFacesKeepsTheOldFile)
{
    // Faces are written while later ones are still matched: a face that raises near the
    // end, or at the very start, still leaves the old file and nothing beside it.
    MakeManyFaces();
    const int32_t faceCount = m_sculpt.m_faces.GetCount();
    for (const int32_t bad : { faceCount - 1, faceCount / 2, 0 }) {
        SCOPED_TRACE(bad);
        const ObjQuad kept = m_sculpt.m_faces[bad];
        m_sculpt.m_faces[bad].Vertex(0) = m_sculpt.m_vertices.GetCount();
        WriteBytes(m_target, kOld);
        WriteBytes(m_stale, kStale);
        const std::vector<std::string> before = DirEntries(m_dir.Path());
        EXPECT_THROW(
            SaveMergedObj(m_sculpt, m_uv, m_target, kFaceMatchTolerance), CInvalidArgException);
        ExpectUntouched(before);
        m_sculpt.m_faces[bad] = kept;
    }
}

#ifdef _WIN32
TEST_F(SaveFaultTest, TargetHeldOpenByAnotherProgram)
{
    WriteBytes(m_target, kOld);
    WriteBytes(m_stale, kStale);
    const std::vector<std::string> before = DirEntries(m_dir.Path());
    CFile holder;
    ASSERT_TRUE(holder.Open(m_target, CFile::modeRead));
    EXPECT_FALSE(SaveMergedObj(m_sculpt, m_uv, m_target, kFaceMatchTolerance));
    holder.Close();
    ExpectUntouched(before);
}
#else
TEST_F(SaveFaultTest, DirectoryNotWritableForAnOrdinaryUser)
{
    // Root writes wherever it likes, so the save runs in a child process without
    // root's privileges, into a directory it may read but not change.
    WriteBytes(m_target, kOld);
    WriteBytes(m_stale, kStale);
    ::chmod(m_target.c_str(), 0666);
    const std::vector<std::string> before = DirEntries(m_dir.Path());
    ASSERT_EQ(::chmod(m_dir.Path().c_str(), 0555), 0);
    const int result = RunUnprivileged(
        [&] { return SaveMergedObj(m_sculpt, m_uv, m_target, kFaceMatchTolerance) ? 1 : 0; });
    if (result < 0)
        GTEST_SKIP() << "could not drop privileges; root ignores directory permissions";
    EXPECT_EQ(result, 0);
    ExpectUntouched(before);
}
#endif

} // namespace
