// Times each stage of the conversion on one sculpt / UV-source pair and prints Markdown
// table rows: the medians of several runs, throughput, and ratios against the floor (just
// moving the bytes) and against the straightforward implementations in tests/oracle.
//
//   veltrano-stages [--reps N] [--literal-max FACES] SCULPT.obj UV.obj OUT.obj
#include "framework/chunk_pool.h"
#include "framework/file.h"
#include "framework/memory.h"
#include "framework/thread_count.h"
#include "mesh/obj_mesh.h"
#include "oracle/oracle.h"
#include "transfer/merged_save.h"
#include "transfer/obj_writer.h"
#include "transfer/uv_merge.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Wall time of one call of `work`. The steady clock never steps backwards, so a change of the
// system's time during a run cannot spoil the difference.
double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The middle of the sorted times, which one run slowed by other load does not move. 5 runs give
// times[2]; an even count takes the upper of the two middle ones, so 4 runs also give times[2].
// `reps` must be at least 1, as an empty list has no middle; main refuses less.
double Median(int reps, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < reps; ++i)
        times.push_back(Seconds(work));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// 0 stands for a file that cannot be opened as well as for an empty one; main uses the size only
// for throughput.
uint64_t FileSize(const std::string& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead))
        return 0;
    return file.GetLength();
}

// The floor of loading: one read of the whole file into a buffer that is dropped again, with no
// parsing. A file that does not open ends the process, since a floor timed over nothing would make
// every ratio to it meaningless.
void ReadWhole(const std::string& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead)) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        std::exit(1);
    }
    const auto size = static_cast<uint32_t>(file.GetLength());
    void* buffer = AfxAlloc(size);
    file.Read(buffer, size);
    AfxFree(buffer);
}

// The floor of writing: bytes that are ready in memory go out in one call. The optional flush and
// the close happen in here, so they count in the timing.
void WriteBytes(const std::string& path, const std::vector<char>& bytes, bool flush)
{
    CFile file;
    file.Open(path, CFile::modeCreate);
    file.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (flush)
        file.Flush();
    file.Close();
}

std::vector<char> ReadAll(const std::string& path)
{
    CFile file;
    file.Open(path, CFile::modeRead);
    std::vector<char> bytes(static_cast<size_t>(file.GetLength()));
    file.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
}

struct Row {
    const char* stage;
    double seconds;
    double megabytes;
    double floorSeconds; // 0: no floor for this stage
    double oracleSeconds; // 0: not measured
};

// A figure of 0 leaves its cell blank while the separators are still printed, so the columns stay
// aligned. The ratios run opposite ways: 50 MB in 0.25 s over a floor of 0.1 s prints 200 and
// 2.5×, and an oracle time of 1 s prints as 4.0× slower.
void Print(const std::string& size, const Row& row)
{
    std::printf("| %s | %s | %.3f | ", size.c_str(), row.stage, row.seconds);
    if (row.megabytes > 0)
        std::printf("%.0f", row.megabytes / row.seconds);
    std::printf(" | ");
    if (row.floorSeconds > 0)
        std::printf("%.1f×", row.seconds / row.floorSeconds);
    std::printf(" | ");
    if (row.oracleSeconds > 0)
        std::printf("%.3f (%.1f× slower)", row.oracleSeconds, row.oracleSeconds / row.seconds);
    std::printf(" |\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    int reps = 5;
    long literalMax = 20000;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        // An option that comes last, without its value, falls through to the paths, as an unknown
        // option does; the count of paths is then wrong and the usage is printed.
        if (std::strcmp(argv[i], "--reps") == 0 && i + 1 < argc)
            reps = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--literal-max") == 0 && i + 1 < argc)
            literalMax = std::atol(argv[++i]);
        else
            paths.emplace_back(argv[i]);
    }
    // atoi gives 0 for text that is no number, so "--reps x" ends here too.
    if (paths.size() != 3 || reps < 1) {
        std::fputs(
            "usage: veltrano-stages [--reps N] [--literal-max FACES] SCULPT.obj UV.obj OUT.obj\n",
            stderr);
        return 2;
    }
    const std::string& sculptPath = paths[0];
    const std::string& uvPath = paths[1];
    const std::string& outPath = paths[2];
    const double mb = 1e6;
    const double sculptMB = static_cast<double>(FileSize(sculptPath)) / mb;
    const double uvMB = static_cast<double>(FileSize(uvPath)) / mb;

    CObjMesh sculpt;
    CObjMesh uvSource;
    // Both are loaded as the program loads them.
    const ObjLoadParts sculptParts = ObjLoadParts::kWithoutTexCoords;
    const ObjLoadParts uvParts = ObjLoadParts::kWithoutPositions;
    if (!sculpt.LoadObjFile(sculptPath, sculptParts) || !uvSource.LoadObjFile(uvPath, uvParts)) {
        std::fputs("cannot load the inputs\n", stderr);
        return 1;
    }
    const int32_t faces = sculpt.m_faces.GetCount();
    const std::string size = std::to_string(faces) + " quads";
    // One untimed conversion first, to have the real output in memory: the write floors below then
    // move exactly these bytes, and `outMB` is their size.
    SaveMergedObj(sculpt, uvSource, outPath, kFaceMatchTolerance);
    const std::vector<char> outBytes = ReadAll(outPath);
    const double outMB = static_cast<double>(outBytes.size()) / mb;

    // Both files in one timed run, to be set against the sum of the two load medians.
    const double floorRead = Median(reps, [&] {
        ReadWhole(sculptPath);
        ReadWhole(uvPath);
    });
    // Once with the flush and once without: the first includes the wait for the disk, the second
    // shows the cost of handing the bytes over.
    const double floorWrite = Median(reps, [&] { WriteBytes(outPath, outBytes, true); });
    const double floorWriteNoFlush = Median(reps, [&] { WriteBytes(outPath, outBytes, false); });

    const double loadSculpt = Median(reps, [&] { sculpt.LoadObjFile(sculptPath, sculptParts); });
    const double loadUV = Median(reps, [&] { uvSource.LoadObjFile(uvPath, uvParts); });
    // At most 3 runs, as the reference is expected to be slow: the default 5 becomes 3, while
    // --reps 1 stays 1.
    const double oracleLoad = Median(std::min(reps, 3), [&] {
        CObjMesh a;
        CObjMesh b;
        LoadObjFileSscanf(a, sculptPath);
        LoadObjFileSscanf(b, uvPath);
    });

    // Declared outside the timed work because the write stages below save what the last run leaves
    // in it. The clearing counts as part of the match time.
    CObjMesh merged;
    const double match = Median(reps, [&] {
        merged.Clear();
        MergeUVs(sculpt, uvSource, merged, kFaceMatchTolerance);
    });
    // The matching alone, on every thread the program would give it.
    CChunkPool pool(ThreadCount());
    CArray<int32_t> partners;
    // The pool is built before the timing starts, so creating it is not counted. Only the partner
    // list is made here; no merged mesh is built, unlike in the stage above.
    const double matchOnPool = Median(reps, [&] {
        MatchFaces(sculpt.m_vertices, sculpt.m_faces, uvSource.m_faces, partners,
            kFaceMatchTolerance, &pool);
    });
    double oracleMatch = 0;
    // Timed once, not as a median, and only for meshes up to the limit: by default 20000 faces are
    // measured and 20001 are not. Left at 0, the oracle cell of the row stays blank.
    if (faces <= literalMax) {
        oracleMatch = Seconds([&] {
            CObjMesh literal;
            MergeUVsLiteral(sculpt, uvSource, literal, kFaceMatchTolerance);
        });
    }

    // The same open, flush and close as WriteBytes, so what a run takes beyond the floor is the
    // cost of producing the text from `merged`.
    auto writeMerged = [&](bool flush) {
        CFile file;
        file.Open(outPath, CFile::modeCreate);
        WriteMergedObj(file, merged);
        if (flush)
            file.Flush();
        file.Close();
    };
    const double write = Median(reps, [&] { writeMerged(true); });
    const double writeNoFlush = Median(reps, [&] { writeMerged(false); });
    const double oracleWrite
        = Median(std::min(reps, 3), [&] { SaveMergedObjSnprintf(merged, outPath); });

    // Fresh meshes in each run, so their construction and release are counted as well. This is
    // measured on its own, not added up from the stages.
    const double whole = Median(reps, [&] {
        CObjMesh a;
        CObjMesh b;
        a.LoadObjFile(sculptPath, sculptParts);
        b.LoadObjFile(uvPath, uvParts);
        SaveMergedObj(a, b, outPath, kFaceMatchTolerance);
    });

    Print(size, { "read both inputs (floor)", floorRead, sculptMB + uvMB, 0, 0 });
    Print(size, { "write output (floor)", floorWrite, outMB, 0, 0 });
    // The sum of two medians; the oracle's figure comes from runs that load both files together,
    // so the two cover the same inputs.
    Print(size,
        { "load sculpt + UV source", loadSculpt + loadUV, sculptMB + uvMB, floorRead, oracleLoad });
    Print(size, { "match", match, 0, 0, oracleMatch });
    // Row keeps a bare pointer to its stage name, so the text built here needs a string that lives
    // until Print is done.
    const std::string onPool = "match on " + std::to_string(pool.Threads()) + " threads";
    Print(size, { onPool.c_str(), matchOnPool, 0, 0, 0 });
    Print(size, { "write merged OBJ", write, outMB, floorWrite, oracleWrite });
    Print(size, { "write output, no flush to disk (floor)", floorWriteNoFlush, outMB, 0, 0 });
    Print(
        size, { "write merged OBJ, no flush to disk", writeNoFlush, outMB, floorWriteNoFlush, 0 });
    // The floor is reading both inputs plus writing the output with the flush.
    Print(size, { "whole conversion, in process", whole, 0, floorRead + floorWrite, 0 });
    return 0;
}
