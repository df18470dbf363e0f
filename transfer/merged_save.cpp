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
#include <thread>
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

// Releases the face chunks whose faces the matching has settled, once the output is
// there (the matching may run before, when the file could not be opened).
class CReleaseSettled final : public CMatchProgress {
public:
    CReleaseSettled(
        std::optional<COrderedOutput>& output, const std::optional<CMergedObjChunks>& chunks)
        : m_output(output)
        , m_chunks(chunks)
    {
    }
    void Settled(int32_t count) override
    {
        if (m_output && m_chunks)
            m_output->Release(m_chunks->ChunksSettledBy(count));
    }

private:
    std::optional<COrderedOutput>& m_output;
    const std::optional<CMergedObjChunks>& m_chunks;
};

// Formatted chunks held at most per thread: enough that the writer seldom waits for one,
// few enough that they stay a few megabytes; and at most in all, whatever thread count a
// user asks for (one writer never needs more).
constexpr int kSlotsPerThread = 2;
constexpr int kMaxSlots = 32;
// From this many threads on, one of them formats the coordinates while the others match.
constexpr int kFormatterFrom = 4;

} // namespace

bool SaveMergedObj(const CObjMesh& sculpt, const CObjMesh& uvSource, std::string path,
    float tolerance, MergeSummary* summary)
{
    return SaveMergedObj(sculpt, uvSource, std::move(path), tolerance, summary, {});
}

// How the save spreads over the cores: the matching runs on a pool of threads while one
// more (the writer) writes the positions and texture coordinates, which need no match,
// with a further one formatting them for it from four threads on. As the matching's
// chunks settle their faces, the writer goes on with those faces' chunks, formatting
// itself whichever chunk nobody has taken. Once the matching is done, the pool formats
// what is left and the writer writes it in order. On one thread the matching comes first
// and the writing after it, on the calling thread.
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
    // Face chunks are released to the writer as the matching settles their faces.
    std::optional<COrderedOutput> output;
    std::optional<CMergedObjChunks> chunks;
    CReleaseSettled release(output, chunks);
    // -1 when the meter asked to stop.
    int32_t matched = -1;
    auto match = [&] {
        matched = MatchFaces(sculpt.m_vertices, sculpt.m_faces, uvSource.m_faces, partners,
            tolerance, &pool, meters.match, &release);
        return matched >= 0;
    };

    CSaveFile save;
    if (!StartWriting(save, path, match))
        return false;
    std::optional<CBlockWriter> out;
    chunks.emplace(sculpt, uvSource, partners);
    try {
        out.emplace(save.File());
        WriteHead(*out, sculpt.m_vertices.GetCount(), sculpt.m_faces.GetCount());
        output.emplace(
            *out, chunks->Count(), CMergedObjChunks::ChunkBytes(),
            std::min(kMaxSlots, kSlotsPerThread * threads),
            [&](int32_t chunk, CTextChunk& text) { chunks->Format(chunk, text); },
            [&](int32_t chunk) { return meters.write.Report(chunks->Done(chunk)); });
    } catch (...) {
        match();
        throw;
    }
    output->Release(chunks->CoordinateChunks());

    bool written = false;
    if (threads > 1) {
        // Where no thread can be had, a side task runs at once on the caller: the writer
        // would then wait there for faces not yet matched, and the helper for a writer.
        // Both then pass, and the caller writes once the matching is done.
        const std::thread::id caller = std::this_thread::get_id();
        bool writerOnCaller = false;
        CSideTask writer([&] {
            if (std::this_thread::get_id() == caller)
                writerOnCaller = true;
            else
                written = output->Write();
        });
        std::optional<CSideTask> helper;
        if (formatter && !writerOnCaller) {
            helper.emplace([&] {
                if (std::this_thread::get_id() != caller)
                    output->Help();
            });
        }
        bool matchedAll = false;
        try {
            matchedAll = match();
        } catch (...) {
            output->Stop();
            writer.Join();
            throw;
        }
        if (matchedAll && writerOnCaller) {
            output->Release(chunks->Count());
            written = output->Write();
        } else if (matchedAll) {
            output->Release(chunks->Count());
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
        output->Release(chunks->Count());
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
