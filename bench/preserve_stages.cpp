// Times each stage of the keep-everything conversion on one sculpt / UV pair, in one
// process, on the threads VELTRANO_THREADS (or the machine) gives, and prints Markdown rows,
// the floor first: both inputs read whole into fresh memory, and the output's bytes
// written and synced, which no conversion can beat.
//
//   veltrano-preserve-stages [--reps N] SCULPT.obj UV.obj OUT.obj
//   veltrano-preserve-stages --floor SCULPT.obj UV.obj OUT.obj
// With --floor it does the floor's work once and nothing else, as a whole process to time
// beside the command-line program: both inputs read into fresh memory, then as many bytes
// as OUT holds (of the sculpt's, repeated) written to OUT.floor and synced.
#include "bench/stage_timer.h"
#include "framework/file.h"
#include "framework/memory.h"
#include "framework/thread_count.h"
#include "preserve/conversion.h"
#include "preserve/face_matcher.h"
#include "preserve/reader.h"
#include "preserve/writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// On failure the whole process ends with status 1 after printing path, line and message, so a
// repetition that returns has read its file and no median includes a failed read.
void Read(const std::string& path, CPolyMesh& mesh, bool keepTexture)
{
    PolyReadOptions options;
    options.keepTexture = keepTexture;
    PolyReadError error;
    if (ReadPolyObjFile(path, mesh, options, error) != PolyRead::kRead) {
        std::fprintf(stderr, "%s:%llu: %s\n", path.c_str(),
            static_cast<unsigned long long>(error.line), error.message.c_str());
        std::exit(1);
    }
}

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

std::vector<char> ReadAll(const std::string& path)
{
    CFile file;
    file.Open(path, CFile::modeRead);
    std::vector<char> bytes(static_cast<size_t>(file.GetLength()));
    file.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
}

void WriteSynced(const std::string& path, const std::vector<char>& bytes)
{
    CFile file;
    file.Open(path, CFile::modeCreate);
    file.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    file.Flush();
    file.Close();
}

} // namespace

// The floor as a whole process: see the top of the file. Nothing is zeroed or copied that
// the floor's work does not need.
int Floor(const std::vector<std::string>& paths)
{
    CFile out;
    if (!out.Open(paths[2], CFile::modeRead)) {
        std::fprintf(stderr, "cannot open %s\n", paths[2].c_str());
        return 1;
    }
    const auto outSize = static_cast<uint32_t>(out.GetLength());
    out.Close();
    CFile sculpt;
    if (!sculpt.Open(paths[0], CFile::modeRead)) {
        std::fprintf(stderr, "cannot open %s\n", paths[0].c_str());
        return 1;
    }
    const auto sculptSize = static_cast<uint32_t>(sculpt.GetLength());
    // Room for the output's bytes too: the sculpt's, repeated where the output is longer.
    const uint32_t room = std::max(sculptSize, outSize);
    auto* bytes = static_cast<char*>(AfxAlloc(room));
    sculpt.Read(bytes, sculptSize);
    for (uint32_t at = sculptSize; at < outSize && sculptSize > 0;) {
        const uint32_t take = std::min(sculptSize, outSize - at);
        std::memcpy(bytes + at, bytes, take);
        at += take;
    }
    ReadWhole(paths[1]);
    CFile floorOut;
    floorOut.Open(paths[2] + ".floor", CFile::modeCreate);
    floorOut.Write(bytes, outSize);
    floorOut.Flush();
    floorOut.Close();
    AfxFree(bytes);
    return 0;
}

int main(int argc, char** argv)
{
    int reps = 3;
    bool floor = false;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--reps") == 0 && i + 1 < argc)
            reps = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--floor") == 0)
            floor = true;
        else
            paths.emplace_back(argv[i]);
    }
    if (floor && paths.size() == 3)
        return Floor(paths);
    if (paths.size() != 3) {
        std::fputs(
            "usage: veltrano-preserve-stages [--reps N | --floor] SCULPT.obj UV.obj OUT.obj\n",
            stderr);
        return 2;
    }
    CPolyMesh sculpt;
    CPolyMesh uv;
    CPolyMatch match;
    const StageTimes readSculpt = MedianTimes(reps, [&] { Read(paths[0], sculpt, false); });
    const StageTimes readUv = MedianTimes(reps, [&] { Read(paths[1], uv, true); });
    const StageTimes matching
        = MedianTimes(reps, [&] { MatchPolyFaces(sculpt, uv, kPreserveTolerance, match); });
    const StageTimes writing = MedianTimes(reps, [&] {
        if (!SavePreservedObj(paths[0], paths[1], sculpt, uv, match, paths[2]))
            std::exit(1);
    });
    const StageTimes whole = MedianTimes(reps, [&] {
        PreserveJob job;
        job.sculptPath = paths[0];
        job.uvPath = paths[1];
        job.outPath = paths[2];
        PreserveOutcome outcome;
        RunPreserveConversion(job, {}, outcome);
        if (outcome.end.status != ConversionStatus::kWritten)
            std::exit(1);
    });
    const std::vector<char> outBytes = ReadAll(paths[2]);
    const StageTimes floorRead = MedianTimes(reps, [&] {
        ReadWhole(paths[0]);
        ReadWhole(paths[1]);
    });
    const StageTimes floorWrite = MedianTimes(reps, [&] { WriteSynced(paths[2], outBytes); });
    const int32_t faces = sculpt.FaceCount();
    const auto row = [&](const char* stage, StageTimes t) {
        std::printf("| %d faces | %s | %.3f | %.3f |\n", faces, stage, t.wall, t.cpu);
    };
    std::printf("| %d threads | floor: read both, write and sync | %.3f (%.3f + %.3f) | |\n",
        ThreadCount(), floorRead.wall + floorWrite.wall, floorRead.wall, floorWrite.wall);
    row("read sculpt", readSculpt);
    row("read UV file", readUv);
    row("match", matching);
    row("write, with flush", writing);
    row("whole conversion, in process", whole);
    return 0;
}
