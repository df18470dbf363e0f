#include "transfer/merged_save.h"

#include "common/block_writer.h"
#include "common/ordered_output.h"
#include "framework/chunk_pool.h"
#include "framework/save_file.h"
#include "framework/side_task.h"
#include "framework/thread_count.h"
#include "transfer/merged_obj_lines.h"
#include "transfer/obj_writer.h"
#include "transfer/uv_merge.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

namespace {

// The file being saved, opened. Should that fail or raise, `match` runs anyway before the
// outcome is passed on: the merge comes first in the save's order of events, so a merge
// that raises wins over whatever failed in setting up the write.
template <class Match> bool StartWriting(CSaveFile& save, const std::string& path, Match& match)
{
    try {
        if (save.Open(path))
            return true;
    } catch (...) {
        match();
        throw;
    }
    match();
    return false;
}

void Summarize(
    MergeSummary& summary, const CObjMesh& sculpt, const CObjMesh& uvSource, int32_t matched)
{
    summary.positions = sculpt.m_vertices.GetCount();
    summary.texCoords = uvSource.m_texCoords.GetCount();
    summary.faces = sculpt.m_faces.GetCount();
    summary.matchedFaces = matched;
}

// Formatted chunks held at most per thread: enough that the writer seldom waits for one,
// few enough that they stay a few megabytes.
constexpr int kSlotsPerThread = 2;
// From this many threads on, one of them formats the coordinates while the others match.
constexpr int kFormatterFrom = 4;

} // namespace

bool SaveMergedObj(const CObjMesh& sculpt, const CObjMesh& uvSource, std::string path,
    float tolerance, MergeSummary* summary)
{
    return SaveMergedObj(sculpt, uvSource, std::move(path), tolerance, summary, {});
}

// How the save spreads over the cores: the matching runs on every thread of the pool but
// one, while that one (the writer) formats and writes the positions and texture
// coordinates, which need no match. Once the matching is done, the pool formats the
// chunks the writer has not reached, faces included, and the writer writes them in order,
// formatting itself whichever chunk nobody has taken. On one thread the matching comes
// first and the writing after it, on the calling thread.
bool SaveMergedObj(const CObjMesh& sculpt, const CObjMesh& uvSource, std::string path,
    float tolerance, MergeSummary* summary, const MergeSaveMeters& meters)
{
    CArray<int32_t> ownPartners;
    CArray<int32_t>& partners
        = summary != nullptr && summary->partners != nullptr ? *summary->partners : ownPartners;
    const int threads = ThreadCount();
    // The writer is a thread of its own beside the pool, and from four threads on another
    // formats for it while the pool matches, so that it only writes.
    const bool formatter = threads >= kFormatterFrom;
    CChunkPool pool(std::max(1, threads - 1 - (formatter ? 1 : 0)));
    // -1 when the meter asked to stop.
    int32_t matched = -1;
    auto match = [&] {
        matched = MatchFaces(sculpt.m_vertices, sculpt.m_faces, uvSource.m_faces, partners,
            tolerance, &pool, meters.match);
        return matched >= 0;
    };

    CSaveFile save;
    if (!StartWriting(save, path, match))
        return false;
    std::optional<CBlockWriter> out;
    std::optional<COrderedOutput> output;
    const CMergedObjChunks chunks(sculpt, uvSource, partners);
    try {
        out.emplace(save.File());
        WriteHead(*out, sculpt.m_vertices.GetCount(), sculpt.m_faces.GetCount());
        output.emplace(
            *out, chunks.Count(), CMergedObjChunks::ChunkBytes(), kSlotsPerThread * threads,
            [&](int32_t chunk, CTextChunk& text) { chunks.Format(chunk, text); },
            [&](int32_t chunk) { return meters.write.Report(chunks.Done(chunk)); });
    } catch (...) {
        match();
        throw;
    }
    output->Release(chunks.CoordinateChunks());

    bool written = false;
    if (threads > 1) {
        CSideTask writer([&] { written = output->Write(); });
        std::optional<CSideTask> helper;
        if (formatter)
            helper.emplace([&] { output->Help(); });
        bool matchedAll = false;
        try {
            matchedAll = match();
        } catch (...) {
            output->Stop();
            writer.Join();
            throw;
        }
        if (matchedAll) {
            output->Release(chunks.Count());
            pool.Run(pool.Threads(), [&](int) { output->Help(); });
        } else {
            output->Stop();
        }
        writer.Rethrow();
        if (!matchedAll)
            return false;
    } else {
        if (!match())
            return false;
        output->Release(chunks.Count());
        written = output->Write();
    }
    // Stopped: the save is abandoned, and the file beside the target removed.
    if (!written || meters.write.Stopped())
        return false;
    output.reset();
    WriteEnd(*out);
    out.reset();
    save.Seal();
    // Asked to stop while the disk was waited for: the output is not in place yet.
    if (meters.write.Stopped())
        return false;
    if (!save.Commit())
        return false;
    if (summary != nullptr)
        Summarize(*summary, sculpt, uvSource, matched);
    return true;
}
