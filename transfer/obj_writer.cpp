#include "transfer/obj_writer.h"

#include "common/block_writer.h"
#include "common/settled_faces.h"
#include "framework/save_file.h"
#include "framework/side_task.h"
#include "transfer/merged_obj_lines.h"
#include "transfer/uv_merge.h"

#include <optional>
#include <thread>

namespace {

// The writer of the file being saved. Should that fail or raise, `match` runs anyway
// before the outcome is passed on: the merge comes first in the save's order of events,
// so a merge that raises wins over whatever failed in setting up the write.
template <class Match>
std::optional<CBlockWriter> StartWriting(CSaveFile& save, const std::string& path, Match& match)
{
    try {
        if (save.Open(path))
            return std::optional<CBlockWriter>(std::in_place, save.File());
    } catch (...) {
        match(nullptr);
        throw;
    }
    match(nullptr);
    return std::nullopt;
}

// Positions and texture coordinates do not depend on the matching, so they are formatted
// and written on a second core while the matcher builds its index; that core then writes
// each face as soon as the matching has settled it, so that little is left to write once
// the matching is done. Returns what `match` returns.
template <class Match>
int32_t WriteWhileMatching(CBlockWriter& out, const CObjMesh& sculpt, const CObjMesh& uvSource,
    const CArray<int32_t>& partners, Match& match)
{
    const ObjQuad* faces = sculpt.m_faces.GetData();
    const ObjQuad* uvFaces = uvSource.m_faces.GetData();
    const int32_t faceCount = sculpt.m_faces.GetCount();
    CSettledFaces settled;
    int32_t written = 0;
    const std::thread::id caller = std::this_thread::get_id();
    CSideTask writer([&] {
        WriteHeadAndCoordinates(out, sculpt.m_vertices, uvSource.m_texCoords, faceCount);
        // Run in place, for want of a thread, the matching has not begun: the faces are
        // then left to the caller.
        if (std::this_thread::get_id() == caller)
            return;
        while (written < faceCount) {
            const int32_t ready = settled.WaitBeyond(written);
            if (ready < 0)
                return;
            // The partner list is sized by the matching, before any face settles.
            WriteFaces(out, faces, written, ready, partners.GetData(), uvFaces);
            written = ready;
        }
    });
    int32_t matched = 0;
    try {
        matched = match(&settled);
    } catch (...) {
        settled.Abandon();
        throw;
    }
    settled.Settled(faceCount);
    writer.Rethrow();
    WriteFaces(out, faces, written, faceCount, partners.GetData(), uvFaces);
    WriteEnd(out);
    return matched;
}

void Summarize(
    MergeSummary& summary, const CObjMesh& sculpt, const CObjMesh& uvSource, int32_t matched)
{
    summary.positions = sculpt.m_vertices.GetCount();
    summary.texCoords = uvSource.m_texCoords.GetCount();
    summary.faces = sculpt.m_faces.GetCount();
    summary.matchedFaces = matched;
}

} // namespace

void WriteMergedObj(CFile& file, const CObjMesh& merged)
{
    CBlockWriter out(file);
    WriteHeadAndCoordinates(out, merged.m_vertices, merged.m_texCoords, merged.m_faces.GetCount());
    WriteFaces(out, merged.m_faces.GetData(), 0, merged.m_faces.GetCount(), nullptr, nullptr);
    WriteEnd(out);
}

bool SaveMergedObj(const CObjMesh& sculpt, const CObjMesh& uvSource, std::string path,
    float tolerance, MergeSummary* summary)
{
    // The merged mesh is never built: its positions and texture coordinates are the
    // inputs' own, and each face takes its partner's texture indices as it is written.
    CArray<int32_t> ownPartners;
    CArray<int32_t>& partners
        = summary != nullptr && summary->partners != nullptr ? *summary->partners : ownPartners;
    auto match = [&](CMatchProgress* progress) {
        return MatchFaces(
            sculpt.m_vertices, sculpt.m_faces, uvSource.m_faces, partners, tolerance, progress);
    };

    CSaveFile save;
    std::optional<CBlockWriter> out = StartWriting(save, path, match);
    if (!out)
        return false;
    const int32_t matched = WriteWhileMatching(*out, sculpt, uvSource, partners, match);
    out.reset();
    if (!save.Commit())
        return false;
    if (summary != nullptr)
        Summarize(*summary, sculpt, uvSource, matched);
    return true;
}
