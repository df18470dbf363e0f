#include "transfer/merged_save.h"

#include "common/block_writer.h"
#include "common/face_pipeline.h"
#include "framework/save_file.h"
#include "transfer/obj_writer.h"
#include "transfer/uv_merge.h"

#include <optional>
#include <utility>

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

void Summarize(
    MergeSummary& summary, const CObjMesh& sculpt, const CObjMesh& uvSource, int32_t matched)
{
    summary.positions = sculpt.m_vertices.GetCount();
    summary.texCoords = uvSource.m_texCoords.GetCount();
    summary.faces = sculpt.m_faces.GetCount();
    summary.matchedFaces = matched;
}

} // namespace

bool SaveMergedObj(const CObjMesh& sculpt, const CObjMesh& uvSource, std::string path,
    float tolerance, MergeSummary* summary)
{
    return SaveMergedObj(sculpt, uvSource, std::move(path), tolerance, summary, {});
}

bool SaveMergedObj(const CObjMesh& sculpt, const CObjMesh& uvSource, std::string path,
    float tolerance, MergeSummary* summary, const MergeSaveMeters& meters)
{
    CArray<int32_t> ownPartners;
    CArray<int32_t>& partners
        = summary != nullptr && summary->partners != nullptr ? *summary->partners : ownPartners;
    // -1 when the meter asked to stop.
    int32_t matched = -1;
    auto match = [&](CMatchProgress* progress) {
        matched = MatchFaces(sculpt.m_vertices, sculpt.m_faces, uvSource.m_faces, partners,
            tolerance, progress, meters.match);
        return matched >= 0;
    };

    CSaveFile save;
    std::optional<CBlockWriter> out = StartWriting(save, path, match);
    if (!out)
        return false;
    // Positions and texture coordinates do not depend on the matching, so they are written
    // while the matcher builds its index; then each face as soon as the matching has
    // settled it. The partner list is sized by the matching before any face settles.
    CMergedObjWriter writer(*out, sculpt, uvSource, partners, meters.write);
    const bool written = RunFacePipeline(
        sculpt.m_faces.GetCount(), [&](CMatchProgress& progress) { return match(&progress); },
        [&] { return writer.WriteHead(); },
        [&](int32_t begin, int32_t end) { return writer.WriteFaces(begin, end); });
    // Stopped: the save is abandoned, and the file beside the target removed.
    if (!written || meters.write.Stopped())
        return false;
    writer.WriteEnd();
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
