#include "transfer/obj_writer.h"

#include "transfer/merged_obj_lines.h"

namespace {

// Lines between two reports of the write: half a megabyte or so, well under a
// millisecond's work.
constexpr int32_t kLinesPerReport = 1 << 14;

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

} // namespace

// How far the write has got is counted in lines weighed by their usual length: a face line
// is about twice a coordinate line.
CMergedObjWriter::CMergedObjWriter(CBlockWriter& out, const CObjMesh& sculpt,
    const CObjMesh& uvSource, const CArray<int32_t>& partners, const CStageMeter& meter)
    : m_out(out)
    , m_sculpt(sculpt)
    , m_uvSource(uvSource)
    , m_partners(partners)
    , m_meter(meter)
    , m_total(static_cast<double>(sculpt.m_vertices.GetCount())
          + static_cast<double>(uvSource.m_texCoords.GetCount())
          + 2.0 * static_cast<double>(sculpt.m_faces.GetCount()) + 1.0)
{
}

bool CMergedObjWriter::Report(int32_t coordinates, int32_t faces) const
{
    const double done = static_cast<double>(coordinates) + 2.0 * static_cast<double>(faces);
    return m_meter.Report(done / m_total);
}

bool CMergedObjWriter::WriteHead()
{
    const int32_t positionCount = m_sculpt.m_vertices.GetCount();
    const int32_t texCoordCount = m_uvSource.m_texCoords.GetCount();
    ::WriteHead(m_out, positionCount, m_sculpt.m_faces.GetCount());
    const ObjVec3* positions = m_sculpt.m_vertices.GetData();
    const ObjVec3* texCoords = m_uvSource.m_texCoords.GetData();
    return WriteInChunks(
               0, positionCount,
               [&](int32_t from, int32_t to) { WritePositions(m_out, positions, from, to); },
               [&](int32_t to) { return Report(to, 0); })
        && WriteInChunks(
            0, texCoordCount,
            [&](int32_t from, int32_t to) { WriteTexCoords(m_out, texCoords, from, to); },
            [&](int32_t to) { return Report(positionCount + to, 0); });
}

bool CMergedObjWriter::WriteFaces(int32_t begin, int32_t end)
{
    const int32_t coordinates = m_sculpt.m_vertices.GetCount() + m_uvSource.m_texCoords.GetCount();
    return WriteInChunks(
        begin, end,
        [&](int32_t from, int32_t to) {
            ::WriteFaces(m_out, m_sculpt.m_faces.GetData(), from, to, m_partners.GetData(),
                m_uvSource.m_faces.GetData());
        },
        [&](int32_t to) { return Report(coordinates, to); });
}

void CMergedObjWriter::WriteEnd()
{
    ::WriteEnd(m_out);
}

void WriteMergedObj(CFile& file, const CObjMesh& merged)
{
    CBlockWriter out(file);
    WriteHead(out, merged.m_vertices.GetCount(), merged.m_faces.GetCount());
    WritePositions(out, merged.m_vertices.GetData(), 0, merged.m_vertices.GetCount());
    WriteTexCoords(out, merged.m_texCoords.GetData(), 0, merged.m_texCoords.GetCount());
    WriteFaces(out, merged.m_faces.GetData(), 0, merged.m_faces.GetCount(), nullptr, nullptr);
    WriteEnd(out);
}
