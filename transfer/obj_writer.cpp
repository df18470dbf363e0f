#include "transfer/obj_writer.h"

#include "common/block_writer.h"
#include "common/settled_faces.h"
#include "framework/save_file.h"
#include "framework/side_task.h"
#include "transfer/merged_obj_lines.h"
#include "transfer/uv_merge.h"

#include <optional>
#include <thread>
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

// Lines between two reports of the write: half a megabyte or so, well under a
// millisecond's work.
constexpr int32_t kLinesPerReport = 1 << 14;

// How far the write has got, in lines weighed by their usual length (a face line is about
// twice a coordinate line), told to the meter once per chunk.
class CWriteMeter {
public:
    CWriteMeter(const CStageMeter& meter, const CObjMesh& sculpt, const CObjMesh& uvSource)
        : m_meter(meter)
        , m_total(static_cast<double>(sculpt.m_vertices.GetCount())
              + static_cast<double>(uvSource.m_texCoords.GetCount())
              + 2.0 * static_cast<double>(sculpt.m_faces.GetCount()) + 1.0)
    {
    }

    // After `coordinates` coordinate lines and `faces` face lines; false: stop.
    bool Report(int32_t coordinates, int32_t faces) const
    {
        const double done = static_cast<double>(coordinates) + 2.0 * static_cast<double>(faces);
        return m_meter.Report(done / m_total);
    }

private:
    const CStageMeter& m_meter;
    double m_total;
};

// write(from, to) over [first, last) in chunks, each followed by report(to); false as soon
// as a report says to stop.
template <class Write, class Report>
bool WriteInChunks(int32_t first, int32_t last, Write&& write, Report&& report)
{
    for (int32_t from = first; from < last;) {
        const int32_t to = last - from > kLinesPerReport ? from + kLinesPerReport : last;
        write(from, to);
        from = to;
        if (!report(to))
            return false;
    }
    return true;
}

// Positions and texture coordinates do not depend on the matching, so they are formatted
// and written on a second core while the matcher builds its index; that core then writes
// each face as soon as the matching has settled it, so that little is left to write once
// the matching is done. Returns what `match` returns, or -1 when it or the write meter
// asked to stop (nothing more is then written).
template <class Match>
int32_t WriteWhileMatching(CBlockWriter& out, const CObjMesh& sculpt, const CObjMesh& uvSource,
    const CArray<int32_t>& partners, Match& match, const CStageMeter& writeMeter)
{
    const ObjQuad* faces = sculpt.m_faces.GetData();
    const ObjQuad* uvFaces = uvSource.m_faces.GetData();
    const int32_t faceCount = sculpt.m_faces.GetCount();
    const int32_t positionCount = sculpt.m_vertices.GetCount();
    const int32_t texCoordCount = uvSource.m_texCoords.GetCount();
    const CWriteMeter meter(writeMeter, sculpt, uvSource);
    const int32_t coordinates = positionCount + texCoordCount;
    // Faces [0, written) are written; the partner list is sized by the matching, before any
    // face settles.
    int32_t written = 0;
    const auto writeFacesUpTo = [&](int32_t last) {
        return WriteInChunks(
            written, last,
            [&](int32_t from, int32_t to) {
                WriteFaces(out, faces, from, to, partners.GetData(), uvFaces);
                written = to;
            },
            [&](int32_t to) { return meter.Report(coordinates, to); });
    };
    CSettledFaces settled;
    const std::thread::id caller = std::this_thread::get_id();
    CSideTask writer([&] {
        WriteHead(out, positionCount, faceCount);
        const ObjVec3* positions = sculpt.m_vertices.GetData();
        const ObjVec3* texCoords = uvSource.m_texCoords.GetData();
        if (!WriteInChunks(
                0, positionCount,
                [&](int32_t from, int32_t to) { WritePositions(out, positions, from, to); },
                [&](int32_t to) { return meter.Report(to, 0); })
            || !WriteInChunks(
                0, texCoordCount,
                [&](int32_t from, int32_t to) { WriteTexCoords(out, texCoords, from, to); },
                [&](int32_t to) { return meter.Report(positionCount + to, 0); }))
            return;
        // Run in place, for want of a thread, the matching has not begun: the faces are
        // then left to the caller.
        if (std::this_thread::get_id() == caller)
            return;
        while (written < faceCount) {
            const int32_t ready = settled.WaitBeyond(written);
            if (ready < 0)
                return;
            if (!writeFacesUpTo(ready))
                return;
        }
    });
    int32_t matched = 0;
    try {
        matched = match(&settled);
    } catch (...) {
        settled.Abandon();
        throw;
    }
    if (matched < 0) {
        // Asked to stop: whatever the writer ran into no longer matters.
        settled.Abandon();
        writer.Join();
        return -1;
    }
    settled.Settled(faceCount);
    writer.Rethrow();
    if (writeMeter.Stopped() || !writeFacesUpTo(faceCount))
        return -1;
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
    WriteHead(out, merged.m_vertices.GetCount(), merged.m_faces.GetCount());
    WritePositions(out, merged.m_vertices.GetData(), 0, merged.m_vertices.GetCount());
    WriteTexCoords(out, merged.m_texCoords.GetData(), 0, merged.m_texCoords.GetCount());
    WriteFaces(out, merged.m_faces.GetData(), 0, merged.m_faces.GetCount(), nullptr, nullptr);
    WriteEnd(out);
}

bool SaveMergedObj(const CObjMesh& sculpt, const CObjMesh& uvSource, std::string path,
    float tolerance, MergeSummary* summary)
{
    return SaveMergedObj(sculpt, uvSource, std::move(path), tolerance, summary, {});
}

bool SaveMergedObj(const CObjMesh& sculpt, const CObjMesh& uvSource, std::string path,
    float tolerance, MergeSummary* summary, const MergeSaveMeters& meters)
{
    // The merged mesh is never built: its positions and texture coordinates are the
    // inputs' own, and each face takes its partner's texture indices as it is written.
    CArray<int32_t> ownPartners;
    CArray<int32_t>& partners
        = summary != nullptr && summary->partners != nullptr ? *summary->partners : ownPartners;
    auto match = [&](CMatchProgress* progress) {
        return MatchFaces(sculpt.m_vertices, sculpt.m_faces, uvSource.m_faces, partners, tolerance,
            progress, meters.match);
    };

    CSaveFile save;
    std::optional<CBlockWriter> out = StartWriting(save, path, match);
    if (!out)
        return false;
    const int32_t matched
        = WriteWhileMatching(*out, sculpt, uvSource, partners, match, meters.write);
    // Stopped: the save is abandoned, and the file beside the target removed.
    if (matched < 0)
        return false;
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
