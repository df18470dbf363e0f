// --preserve: any OBJ in, the sculpt file out as it stands with the UV file's texture
// coordinates in it.
#include "cli/modes.h"

#include "cli/preview_option.h"

#include "common/settled_faces.h"
#include "framework/side_task.h"
#include "preserve/match.h"
#include "preserve/reader.h"
#include "preserve/report.h"
#include "preserve/writer.h"

#include <cinttypes>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

namespace {

int Refused(const std::string& path, const char* what)
{
    std::fprintf(stderr, "%s: %s\n", path.c_str(), what);
    return kExitFailed;
}

// kExitWritten when read, else says why on stderr.
int Check(PolyRead result, const std::string& path, const PolyReadError& error)
{
    if (result == PolyRead::kRead)
        return kExitWritten;
    if (result == PolyRead::kCannotOpen)
        return Refused(path, "cannot be opened");
    if (error.line == 0)
        std::fprintf(stderr, "%s: %s\n", path.c_str(), error.message.c_str());
    else
        std::fprintf(
            stderr, "%s:%" PRIu64 ": %s\n", path.c_str(), error.line, error.message.c_str());
    return kExitFailed;
}

} // namespace

int RunPreserveMode(const CliOptions& options)
{
    const std::string& sculptPath = options.paths[0];
    const std::string& uvPath = options.paths[1];
    const std::string& outPath = options.paths[2];
    const double tolerance = options.toleranceGiven ? options.tolerance : kPreserveTolerance;

    CPolyMesh sculpt;
    CPolyMesh uv;
    PolyReadError sculptError;
    PolyReadError uvError;
    // Faces are matched in order on a second core while the first of them are written; the
    // writer waits for each batch.
    CPolyMatch match;
    std::unique_ptr<CPolyMatchSteps> steps;
    // The UV file loads on a second core while the sculpt loads; the first core then takes
    // a share of the UV file's parts. The indexes of the UV file follow, one on each core,
    // and the first core writes the start of the output (everything before the first
    // texture or face line, mostly positions). The rest of the indexes are built on both
    // cores once the writer needs them.
    PolyRead uvResult = PolyRead::kCannotOpen;
    CPolyObjLoad uvLoad(uv, {});
    std::mutex uvLock;
    std::condition_variable uvSettled;
    bool uvKnown = false;
    const auto settleUv = [&] {
        {
            const std::lock_guard<std::mutex> lock(uvLock);
            uvKnown = true;
        }
        uvSettled.notify_all();
    };
    CSideTask uvLoader([&] {
        try {
            uvLoad.LoadFile(uvPath);
            const PolyRead result = uvLoad.Result(uvError);
            if (result == PolyRead::kRead)
                steps = std::make_unique<CPolyMatchSteps>(sculpt, uv, tolerance, match);
            // Set only once all went well: after a fault the UV file is read again, one
            // thing after another.
            uvResult = result;
        } catch (...) {
            settleUv();
            throw;
        }
        settleUv();
        // After a fault here, Prepare builds it again.
        if (steps)
            steps->PrepareGrid();
    });
    PolyReadOptions sculptOptions;
    sculptOptions.keepTexture = false;
    PolyRead sculptResult = ReadPolyObjFile(sculptPath, sculpt, sculptOptions, sculptError);
    if (sculptResult == PolyRead::kCannotOpen) {
        // The UV load may have held the same file (opened exclusively on Windows).
        uvLoader.Join();
        sculptResult = ReadPolyObjFile(sculptPath, sculpt, sculptOptions, sculptError);
    }
    if (const int code = Check(sculptResult, sculptPath, sculptError); code != kExitWritten)
        return code;
    uvLoad.Help();
    {
        std::unique_lock<std::mutex> lock(uvLock);
        uvSettled.wait(lock, [&] { return uvKnown; });
    }
    if (steps) {
        try {
            steps->PrepareTable();
        } catch (...) {
            // Built again by Prepare, which raises where a fault is reported.
        }
    }

    enum class UvState { kPending, kMatched, kRefused, kReadAgain };
    UvState state = UvState::kPending;
    CSettledFaces settled;
    // Declared last: joined before anything it uses goes away.
    std::unique_ptr<CSideTask> faceMatcher;
    const auto settle = [&] {
        uvLoader.Join();
        if (uvResult == PolyRead::kCannotOpen)
            state = UvState::kReadAgain;
        else if (Check(uvResult, uvPath, uvError) != kExitWritten)
            state = UvState::kRefused;
        else {
            if (!steps)
                steps = std::make_unique<CPolyMatchSteps>(sculpt, uv, tolerance, match);
            steps->Prepare();
            faceMatcher = std::make_unique<CSideTask>([&] {
                // Small enough that the writer seldom waits, large enough that the lock is
                // taken rarely.
                constexpr int32_t kChunk = 1 << 14;
                const int32_t faces = sculpt.FaceCount();
                try {
                    for (int32_t begin = 0; begin < faces; begin += kChunk) {
                        const int32_t end = faces - begin > kChunk ? begin + kChunk : faces;
                        steps->MatchFaces(begin, end);
                        if (end < faces)
                            settled.Settled(end);
                    }
                    // The last faces only once the match is whole: a failure there must
                    // stop the save before the output takes its place.
                    steps->Finish();
                    settled.Settled(faces);
                } catch (...) {
                    settled.Abandon();
                    throw;
                }
            });
            state = UvState::kMatched;
        }
    };
    const auto awaitFaces = [&](int32_t faces) {
        if (settled.WaitBeyond(faces - 1) < 0)
            faceMatcher->Rethrow();
    };
    // Thrown through the save, which then leaves nothing behind.
    struct StopSave { };
    bool saved = false;
    try {
        saved = SavePreservedObj(
            sculptPath, uvPath, sculpt, uv, match, outPath,
            [&] {
                settle();
                if (state != UvState::kMatched)
                    throw StopSave {};
            },
            awaitFaces);
    } catch (const StopSave&) {
    }
    // A bad UV file is reported before an output that cannot be written.
    if (state == UvState::kPending)
        settle();
    if (faceMatcher)
        faceMatcher->Rethrow();
    if (state == UvState::kRefused)
        return kExitFailed;
    if (state == UvState::kReadAgain) {
        // Held by the sculpt load or the save (one file for both inputs, opened exclusively
        // on Windows): once more, one thing after the other.
        uvResult = ReadPolyObjFile(uvPath, uv, {}, uvError);
        if (const int code = Check(uvResult, uvPath, uvError); code != kExitWritten)
            return code;
        MatchPolyFaces(sculpt, uv, tolerance, match);
        saved = SavePreservedObj(sculptPath, uvPath, sculpt, uv, match, outPath);
    }
    if (!saved)
        return Refused(outPath, "cannot be written");
    if (!options.reportPath.empty() && !SavePreserveReport(options.reportPath, sculpt, uv, match))
        return Refused(options.reportPath, "cannot be written");
    if (!options.previewPath.empty()
        && !SavePreservePreview(
            options.previewPath, options.previewWidth, options.previewHeight, sculpt, uv, match))
        return Refused(options.previewPath, "cannot be written");
    const int32_t faces = sculpt.FaceCount();
    std::FILE* summary = SummaryStream(options);
    std::fprintf(summary, "%s: %d faces, %d of them with UVs from %s, %d without", outPath.c_str(),
        faces, match.m_matched, uvPath.c_str(), faces - match.m_matched);
    if (match.m_ambiguous > 0)
        std::fprintf(summary, " (%d of those ambiguous)", match.m_ambiguous);
    std::fprintf(summary, "\n");
    return kExitWritten;
}
