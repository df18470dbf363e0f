#include "mesh/obj_reader.h"

#include "common/line_blocks.h"
#include "framework/chunk_pool.h"
#include "framework/file.h"
#include "framework/memory.h"
#include "framework/thread_count.h"
#include "mesh/line_scan.h"
#include "number/number_scan.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Drops carriage returns and cuts at the first zero byte, in place; returns the new end.
char* CompactLine(char* p, char* end)
{
    char* out = p;
    for (; p < end; ++p) {
        if (*p == '\0')
            break;
        if (*p != '\r')
            *out++ = *p;
    }
    return out;
}

int32_t ClampCount(uint64_t n)
{
    return n > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
        ? std::numeric_limits<int32_t>::max()
        : static_cast<int32_t>(n);
}

// A quick count of the three line kinds, so that each array is allocated once instead of
// growing 1024 elements at a time (which is quadratic in the file size). Lines that only
// become recognisable after carriage returns are dropped are not counted; they just grow
// their array the ordinary way.
template <class T> void ReserveMore(CArray<T>& array, uint64_t more)
{
    array.Reserve(ClampCount(more + static_cast<uint64_t>(array.GetCount())));
}

} // namespace

namespace {

// Where the elements of parsed lines go: appended to the mesh, as the single-threaded
// reader does, or written at fixed places of arrays already sized for them.
struct CMeshAppend {
    CObjMesh& mesh;
    void Vertex(const ObjVec3& v) { mesh.m_vertices.Add(v); }
    void TexCoord(const ObjVec3& t) { mesh.m_texCoords.Add(t); }
    void Face(const ObjQuad& f) { mesh.m_faces.Add(f); }
};

struct CPlacedWrite {
    ObjVec3* vertices;
    ObjVec3* texCoords;
    ObjQuad* faces;
    void Vertex(const ObjVec3& v) { *vertices++ = v; }
    void TexCoord(const ObjVec3& t) { *texCoords++ = t; }
    void Face(const ObjQuad& f) { *faces++ = f; }
};

// Where each run of lines writes: run i from `first` moved on by the counts of the runs
// before it; one place more than runs, the last being where the whole ends.
void PlaceRuns(CPlacedWrite first, const std::vector<LineKindCounts>& counts,
    std::vector<CPlacedWrite>& places)
{
    places.resize(counts.size() + 1);
    for (std::size_t i = 0; i < counts.size(); ++i) {
        places[i] = first;
        first.vertices += counts[i].vertices;
        first.texCoords += counts[i].texCoords;
        first.faces += counts[i].faces;
    }
    places.back() = first;
}

template <ObjLoadParts kParts, class Out> void ParseLine(Out& out, const char* p, const char* end)
{
    if (end - p < 3)
        return;
    if (p[0] == 'v' && p[1] == ' ') {
        if constexpr (kParts == ObjLoadParts::kWithoutPositions)
            return;
        float xyz[3] = { 0.0f, 0.0f, 0.0f };
        ScanKeywordFloats(p, end, xyz);
        out.Vertex({ xyz[0], xyz[1], xyz[2] });
    } else if (p[0] == 'v' && p[1] == 't' && p[2] == ' ') {
        if constexpr (kParts == ObjLoadParts::kWithoutTexCoords)
            return;
        float uvw[3] = { 0.0f, 0.0f, 0.0f };
        ScanKeywordFloats(p, end, uvw);
        out.TexCoord({ uvw[0], uvw[1], uvw[2] });
    } else if (p[0] == 'f' && p[1] == ' ') {
        ObjQuad face = {};
        ScanKeywordFacePairs(p, end, face.fields);
        // One-based to zero-based on every field, read or not: a field the line did not
        // supply becomes -1. Wraps like the 32-bit arithmetic it stands for.
        for (int32_t& field : face.fields)
            field = static_cast<int32_t>(static_cast<uint32_t>(field) - 1u);
        out.Face(face);
    }
}

} // namespace

void ParseObjLineRange(CObjMesh& mesh, const char* p, const char* end)
{
    CMeshAppend out { mesh };
    ParseLine<ObjLoadParts::kEverything>(out, p, end);
}

void CObjMesh::ParseObjLine(const char* line)
{
    ParseObjLineRange(*this, line, line + std::strlen(line));
}

namespace {

void ReserveFor(CObjMesh& mesh, const LineKindCounts& counts, ObjLoadParts parts)
{
    if (parts != ObjLoadParts::kWithoutPositions)
        ReserveMore(mesh.m_vertices, counts.vertices);
    if (parts != ObjLoadParts::kWithoutTexCoords)
        ReserveMore(mesh.m_texCoords, counts.texCoords);
    ReserveMore(mesh.m_faces, counts.faces);
}

void Add(LineKindCounts& sum, const LineKindCounts& more)
{
    sum.vertices += more.vertices;
    sum.texCoords += more.texCoords;
    sum.faces += more.faces;
}

// Calls line(p, lineEnd, compact) for every line of [p, end), the last one with or without
// its line feed: [p, lineEnd) without the line feed and, where the line ends in CR LF,
// without that CR; `compact` says that carriage returns or a zero byte stand inside it.
template <class Line> void WalkObjLines(char* p, char* const end, Line&& line)
{
    while (p < end) {
        char* stop = const_cast<char*>(FindLineStop(p, end));
        if (stop + 1 < end && stop[0] == '\r' && stop[1] == '\n') {
            // CR LF, as most packages other than the sculpting program write: no copy.
            line(p, stop, false);
            p = stop + 2;
            continue;
        }
        if (stop < end && *stop != '\n') {
            // A carriage return or zero byte inside the line: take the slow way for it.
            char* lf
                = static_cast<char*>(std::memchr(stop, '\n', static_cast<std::size_t>(end - stop)));
            line(p, lf != nullptr ? lf : end, true);
            p = lf != nullptr ? lf + 1 : end;
            continue;
        }
        line(p, stop, false);
        if (stop == end)
            break;
        p = stop + 1;
    }
}

template <ObjLoadParts kParts, class Out> void ParseObjLines(Out& out, char* p, char* const end)
{
    WalkObjLines(p, end, [&](char* from, char* to, bool compact) {
        ParseLine<kParts>(out, from, compact ? CompactLine(from, to) : to);
    });
}

template <class Out> void ParseObjLines(Out& out, char* p, char* const end, ObjLoadParts parts)
{
    switch (parts) {
    case ObjLoadParts::kEverything:
        ParseObjLines<ObjLoadParts::kEverything>(out, p, end);
        break;
    case ObjLoadParts::kWithoutPositions:
        ParseObjLines<ObjLoadParts::kWithoutPositions>(out, p, end);
        break;
    case ObjLoadParts::kWithoutTexCoords:
        ParseObjLines<ObjLoadParts::kWithoutTexCoords>(out, p, end);
        break;
    }
}

// Exactly the elements ParseObjLines appends for [p, end), without parsing a number or
// changing a byte: a line is taken by its first three bytes as CompactLine would leave
// them.
LineKindCounts CountParsedLines(char* p, char* const end, ObjLoadParts parts)
{
    LineKindCounts counts;
    WalkObjLines(p, end, [&](const char* from, const char* to, bool compact) {
        char head[3];
        int held = 0;
        if (compact) {
            for (; from < to && held < 3 && *from != '\0'; ++from) {
                if (*from != '\r')
                    head[held++] = *from;
            }
        } else {
            for (; from < to && held < 3; ++from)
                head[held++] = *from;
        }
        if (held < 3)
            return;
        if (head[0] == 'v' && head[1] == ' ')
            counts.vertices += parts != ObjLoadParts::kWithoutPositions;
        else if (head[0] == 'v' && head[1] == 't' && head[2] == ' ')
            counts.texCoords += parts != ObjLoadParts::kWithoutTexCoords;
        else if (head[0] == 'f' && head[1] == ' ')
            ++counts.faces;
    });
    return counts;
}

// The same count, the quick way where it is exact: without carriage returns and zero bytes
// every line ends at its line feed and is taken by its first three bytes as they stand,
// which is what CountLineKinds looks at.
LineKindCounts CountElements(char* p, char* const end, ObjLoadParts parts)
{
    const auto size = static_cast<std::size_t>(end - p);
    if (std::memchr(p, '\r', size) != nullptr || std::memchr(p, '\0', size) != nullptr)
        return CountParsedLines(p, end, parts);
    LineKindCounts counts = CountLineKinds(p, end);
    if (parts == ObjLoadParts::kWithoutPositions)
        counts.vertices = 0;
    if (parts == ObjLoadParts::kWithoutTexCoords)
        counts.texCoords = 0;
    return counts;
}

// [p, end) cut after line feeds into at most `parts` runs of about equal length; the runs
// are [cuts[i], cuts[i + 1]). A run ends after a line feed or at `end`, so every line
// lies whole in one run.
void CutAtLines(char* p, char* end, int parts, std::vector<char*>& cuts)
{
    cuts.clear();
    cuts.push_back(p);
    const std::size_t step = static_cast<std::size_t>(end - p) / static_cast<std::size_t>(parts);
    for (int i = 1; i < parts && step > 0; ++i) {
        char* at = p + step * static_cast<std::size_t>(i);
        if (at <= cuts.back())
            continue;
        char* lf = static_cast<char*>(
            std::memchr(at - 1, '\n', static_cast<std::size_t>(end - (at - 1))));
        if (lf == nullptr || lf + 1 >= end)
            break;
        if (lf + 1 > cuts.back())
            cuts.push_back(lf + 1);
    }
    cuts.push_back(end);
}

// The reader's work on several threads: a block cut into runs of whole lines, each run
// counted and then parsed straight into its own place of the arrays. A run does not start
// once `meter` says the load is to stop; Stopped() then tells the block was left unfinished.
class CParallelLines {
public:
    CParallelLines(int threads, const CStageMeter& meter)
        : m_pool(threads)
        , m_meter(meter)
    {
        // Every later cut and count fits: a block raises no failure of its own.
        const auto runs = static_cast<std::size_t>(m_pool.Threads());
        m_cuts.reserve(runs + 1);
        m_counts.reserve(runs);
        m_places.reserve(runs + 1);
    }
    int Threads() const { return m_pool.Threads(); }
    bool Stopped() const { return m_stopped.load(std::memory_order_relaxed); }

    // Cuts [p, end) into a run of whole lines per thread and counts each run with `count`
    // into m_counts, on every thread; returns the number of runs.
    template <typename CountRun> int CountRuns(char* p, char* end, const CountRun& count)
    {
        CutAtLines(p, end, m_pool.Threads(), m_cuts);
        const int runs = static_cast<int>(m_cuts.size()) - 1;
        m_counts.assign(static_cast<std::size_t>(runs), LineKindCounts {});
        m_pool.Run(runs, [&](int chunk) {
            if (PassOver())
                return;
            const auto i = static_cast<std::size_t>(chunk);
            m_counts[i] = count(m_cuts[i], m_cuts[i + 1]);
        });
        return runs;
    }

    LineKindCounts Count(char* p, char* end)
    {
        CountRuns(p, end, [](char* from, char* to) { return CountLineKinds(from, to); });
        LineKindCounts sum;
        for (const LineKindCounts& more : m_counts)
            Add(sum, more);
        return sum;
    }

    void Parse(CObjMesh& mesh, char* p, char* end, ObjLoadParts parts)
    {
        const int runs = CountRuns(
            p, end, [parts](char* from, char* to) { return CountElements(from, to, parts); });
        if (Stopped())
            return;
        LineKindCounts sum;
        for (const LineKindCounts& more : m_counts)
            Add(sum, more);
        // Only where every element fits the room already reserved; otherwise the block
        // grows its arrays the ordinary way, one element after the other, as the
        // single-threaded reader does, so that their capacities come out the same.
        if (!Fits(mesh.m_vertices, sum.vertices) || !Fits(mesh.m_texCoords, sum.texCoords)
            || !Fits(mesh.m_faces, sum.faces)) {
            CMeshAppend out { mesh };
            ParseObjLines(out, p, end, parts);
            return;
        }
        const int32_t vertexBase = mesh.m_vertices.GetCount();
        const int32_t texBase = mesh.m_texCoords.GetCount();
        const int32_t faceBase = mesh.m_faces.GetCount();
        // Within the capacity: no reallocation and no zero fill; each run writes its own
        // elements, so their pages are first touched on every thread.
        Grow(mesh.m_vertices, sum.vertices);
        Grow(mesh.m_texCoords, sum.texCoords);
        Grow(mesh.m_faces, sum.faces);
        PlaceRuns({ mesh.m_vertices.GetData() + vertexBase, mesh.m_texCoords.GetData() + texBase,
                      mesh.m_faces.GetData() + faceBase },
            m_counts, m_places);
        m_pool.Run(runs, [&](int chunk) {
            if (PassOver())
                return;
            const auto i = static_cast<std::size_t>(chunk);
            CPlacedWrite out = m_places[i];
            ParseObjLines(out, m_cuts[i], m_cuts[i + 1], parts);
            // The count and the parse walk the lines alike: each run fills its place.
            assert(out.vertices == m_places[i + 1].vertices);
            assert(out.texCoords == m_places[i + 1].texCoords);
            assert(out.faces == m_places[i + 1].faces);
        });
    }

private:
    bool PassOver()
    {
        if (m_meter.Stopped())
            m_stopped.store(true, std::memory_order_relaxed);
        return Stopped();
    }
    template <class T> static void Grow(CArray<T>& array, uint64_t more)
    {
        if (more > 0)
            array.GrowForOverwrite(array.GetCount() + static_cast<int32_t>(more));
    }
    template <class T> static bool Fits(const CArray<T>& array, uint64_t more)
    {
        return more <= static_cast<uint64_t>(array.GetCapacity() - array.GetCount());
    }

    CChunkPool m_pool;
    const CStageMeter& m_meter;
    std::atomic<bool> m_stopped { false };
    std::vector<char*> m_cuts;
    std::vector<LineKindCounts> m_counts;
    std::vector<CPlacedWrite> m_places;
};

} // namespace

void ParseObjBuffer(CObjMesh& mesh, char* data, std::size_t size)
{
    char* const end = data + size;
    char* const p = SkipByteOrderMark(data, end);
    ReserveFor(mesh, CountLineKinds(p, end), ObjLoadParts::kEverything);
    CMeshAppend out { mesh };
    ParseObjLines<ObjLoadParts::kEverything>(out, p, end);
}

bool LoadObjStream(CObjMesh& mesh, uint32_t size, const ObjStreamRead& read,
    const ObjStreamRewind& rewind, uint32_t blockSize, ObjLoadParts parts, const CStageMeter& meter,
    int threads)
{
    if (threads <= 0)
        threads = ThreadCount();
    // On several threads, one block holds a run of lines for each of them.
    std::optional<CParallelLines> parallel;
    if (threads > 1) {
        try {
            parallel.emplace(threads, meter);
        } catch (const std::bad_alloc&) {
            // No memory for the helpers' bookkeeping: the calling thread reads alone.
            parallel.reset();
        }
    }
    const int runs = parallel ? parallel->Threads() : 1;
    const uint64_t wide = static_cast<uint64_t>(blockSize) * static_cast<uint64_t>(runs);
    CLineBlocks blocks(wide > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(wide));
    // Asked to stop, the stream delivers nothing more: the walk then ends as it does for a
    // stream that ended early.
    bool stopped = false;
    const auto readOn = [&](char* to, uint32_t count) { return stopped ? 0u : read(to, count); };
    // Bytes handed to either pass so far; the count is the first fifth of the way.
    uint64_t walked = 0;
    const double total = 5.0 * static_cast<double>(size);
    const auto advance = [&](const char* p, const char* end, uint64_t weight) {
        walked += weight * static_cast<uint64_t>(end - p);
        stopped = !meter.Report(static_cast<double>(walked) / total);
        // Runs passed over on the way to a stop leave the block unfinished.
        if (parallel && parallel->Stopped())
            stopped = true;
    };
    // Whether the parse left a block unfinished (the last one included).
    const auto unfinished = [&] { return parallel && parallel->Stopped(); };
    try {
        // Two passes: counting the lines first lets every array be allocated once, at its
        // final size, which is far cheaper than a second copy of the whole file in memory.
        LineKindCounts counts;
        bool first = true;
        if (!blocks.Walk(size, readOn,
                [&](char* p, char* end) {
                    char* const from = first ? SkipByteOrderMark(p, end) : p;
                    Add(counts, parallel ? parallel->Count(from, end) : CountLineKinds(from, end));
                    first = false;
                    advance(p, end, 1);
                })
            || stopped) {
            mesh.Clear();
            return false;
        }
        ReserveFor(mesh, counts, parts);
        rewind();
        first = true;
        // A file that shrank between the length query and the read is not loaded from the
        // part that arrived.
        if (!blocks.Walk(size, readOn,
                [&](char* p, char* end) {
                    char* const from = first ? SkipByteOrderMark(p, end) : p;
                    if (parallel) {
                        parallel->Parse(mesh, from, end, parts);
                    } else {
                        CMeshAppend out { mesh };
                        ParseObjLines(out, from, end, parts);
                    }
                    first = false;
                    advance(p, end, 4);
                })
            || unfinished()) {
            mesh.Clear();
            return false;
        }
        return true;
    } catch (...) {
        // No half-loaded mesh, whatever went wrong.
        mesh.Clear();
        throw;
    }
}

namespace {

// The lines of a file that start in one region of it, [from, to), handed over in runs of
// whole lines read with CFile::ReadAt through a buffer of the region's own: the line that
// starts before `to` and ends after it is the region's, the one that starts at `to` the
// next region's. Lines end after their line feed, as everywhere in the plain reader (a
// carriage return or a zero byte is line-local), and the last one at the file's end.
class CRegionLines {
public:
    CRegionLines(const CFile& file, uint64_t size, uint32_t blockSize)
        : m_file(file)
        , m_size(size)
        , m_blockSize(blockSize < 1 ? 1 : blockSize)
    {
    }

    // Calls visit(p, end) for the runs; false, after whole lines only, when the file
    // delivered fewer bytes than its length said, or when visit returned false.
    template <class Visit> bool Walk(uint64_t from, uint64_t to, Visit&& visit)
    {
        uint64_t at = 0;
        if (from > 0) {
            // The first line that starts at or after `from`: after the line feed at or
            // after from - 1.
            const int64_t start = FirstLineStart(from);
            if (start < 0)
                return start == -1;
            at = static_cast<uint64_t>(start);
        }
        while (at < to && at < m_size) {
            const uint64_t left = m_size - at;
            const auto want = static_cast<uint32_t>(left < m_blockSize ? left : m_blockSize);
            if (m_buffer.size() < want)
                m_buffer.resize(want);
            const uint32_t got = m_file.ReadAt(m_buffer.data(), want, at);
            if (got < want)
                return false;
            char* const p = m_buffer.data();
            const bool atEnd = at + got == m_size;
            // The run ends after the line feed that ends the region's last line, when the
            // buffer holds it, or else after the buffer's last line feed.
            std::size_t cut = 0;
            bool last = false;
            const char* lastFeed = LastFeed(p, got);
            if (to - at <= got) {
                const std::size_t lastByte = static_cast<std::size_t>(to - at) - 1;
                const char* feed
                    = static_cast<const char*>(std::memchr(p + lastByte, '\n', got - lastByte));
                if (feed != nullptr) {
                    cut = static_cast<std::size_t>(feed - p) + 1;
                    last = true;
                }
            }
            if (cut == 0) {
                if (atEnd) {
                    cut = got;
                    last = true;
                } else if (lastFeed != nullptr) {
                    cut = static_cast<std::size_t>(lastFeed - p) + 1;
                } else {
                    // A line longer than the buffer: a larger one, from the same place.
                    m_blockSize = m_blockSize > 0x7FFFFFFFu ? 0xFFFFFFFFu : 2 * m_blockSize;
                    continue;
                }
            }
            if (!visit(p, p + cut, at))
                return false;
            at += cut;
            if (last)
                break;
        }
        return true;
    }

private:
    static const char* LastFeed(const char* p, std::size_t size)
    {
        for (std::size_t i = size; i > 0; --i) {
            if (p[i - 1] == '\n')
                return p + i - 1;
        }
        return nullptr;
    }

    // The offset after the first line feed at or after from - 1; -1 when there is none
    // (no line starts in the rest of the file), -2 when the file came up short.
    int64_t FirstLineStart(uint64_t from)
    {
        for (uint64_t at = from - 1; at < m_size;) {
            const uint64_t left = m_size - at;
            const auto want = static_cast<uint32_t>(left < m_blockSize ? left : m_blockSize);
            if (m_buffer.size() < want)
                m_buffer.resize(want);
            const uint32_t got = m_file.ReadAt(m_buffer.data(), want, at);
            if (got < want)
                return -2;
            const char* feed = static_cast<const char*>(std::memchr(m_buffer.data(), '\n', got));
            if (feed != nullptr)
                return static_cast<int64_t>(at + static_cast<uint64_t>(feed - m_buffer.data()) + 1);
            at += got;
        }
        return -1;
    }

    const CFile& m_file;
    uint64_t m_size;
    uint32_t m_blockSize;
    std::vector<char> m_buffer;
};

} // namespace

std::optional<bool> LoadObjFileInRegions(CObjMesh& mesh, const CFile& file, uint32_t size,
    ObjLoadParts parts, const CStageMeter& meter, int threads, uint32_t blockSize)
{
    mesh.Clear();
    CChunkPool pool(threads);
    const int regions = pool.Threads();
    std::vector<uint64_t> bounds(static_cast<std::size_t>(regions) + 1);
    for (int r = 0; r <= regions; ++r)
        bounds[static_cast<std::size_t>(r)] = static_cast<uint64_t>(size) * static_cast<uint64_t>(r)
            / static_cast<uint64_t>(regions);
    // Per region, the elements its lines hold, and the quick count of its lines that the
    // ordinary load reserves room by.
    std::vector<LineKindCounts> counts(static_cast<std::size_t>(regions));
    std::vector<LineKindCounts> quick(static_cast<std::size_t>(regions));
    // Per region: 0 read whole, 1 came up short or asked to stop, 2 found other lines in
    // the second pass than in the first.
    std::vector<int> ends(static_cast<std::size_t>(regions), 0);
    std::atomic<uint64_t> walked { 0 };
    std::atomic<bool> stopped { false };
    const double total = 5.0 * static_cast<double>(size);
    const auto advance = [&](uint64_t bytes, uint64_t weight) {
        const uint64_t now = walked.fetch_add(weight * bytes) + weight * bytes;
        if (!meter.Report(static_cast<double>(now) / total))
            stopped.store(true);
        return !stopped.load();
    };
    // The byte-order mark is passed over at the very start only.
    const auto lines
        = [](char* p, char* end, uint64_t at) { return at == 0 ? SkipByteOrderMark(p, end) : p; };
    try {
        pool.Run(regions, [&](int r) {
            const auto i = static_cast<std::size_t>(r);
            CRegionLines region(file, size, blockSize);
            LineKindCounts sum;
            LineKindCounts quickSum;
            const bool whole
                = region.Walk(bounds[i], bounds[i + 1], [&](char* p, char* end, uint64_t at) {
                      char* const from = lines(p, end, at);
                      Add(quickSum, CountLineKinds(from, end));
                      Add(sum, CountElements(from, end, parts));
                      return advance(static_cast<uint64_t>(end - p), 1);
                  });
            counts[i] = sum;
            quick[i] = quickSum;
            ends[i] = whole ? 0 : 1;
        });
        for (const int end : ends) {
            if (end != 0) {
                mesh.Clear();
                return false;
            }
        }
        LineKindCounts sum;
        LineKindCounts quickSum;
        for (std::size_t i = 0; i < counts.size(); ++i) {
            Add(sum, counts[i]);
            Add(quickSum, quick[i]);
        }
        // The room the ordinary load reserves, so that the capacities are its own; where
        // the quick count falls short (lines that only become elements once their carriage
        // returns are dropped), the ordinary load grows its arrays step by step instead.
        ReserveFor(mesh, quickSum, parts);
        const auto fits = [](const auto& array, uint64_t more) {
            return more <= static_cast<uint64_t>(array.GetCapacity() - array.GetCount());
        };
        if (!fits(mesh.m_vertices, sum.vertices) || !fits(mesh.m_texCoords, sum.texCoords)
            || !fits(mesh.m_faces, sum.faces)) {
            mesh.Clear();
            return std::nullopt;
        }
        const auto grow = [](auto& array, uint64_t more) {
            if (more > 0)
                array.GrowForOverwrite(array.GetCount() + static_cast<int32_t>(more));
        };
        grow(mesh.m_vertices, sum.vertices);
        grow(mesh.m_texCoords, sum.texCoords);
        grow(mesh.m_faces, sum.faces);
        std::vector<CPlacedWrite> places;
        PlaceRuns({ mesh.m_vertices.GetData(), mesh.m_texCoords.GetData(), mesh.m_faces.GetData() },
            counts, places);
        pool.Run(regions, [&](int r) {
            const auto i = static_cast<std::size_t>(r);
            CRegionLines region(file, size, blockSize);
            CPlacedWrite out = places[i];
            LineKindCounts left = counts[i];
            bool same = true;
            const bool whole
                = region.Walk(bounds[i], bounds[i + 1], [&](char* p, char* end, uint64_t at) {
                      char* const from = lines(p, end, at);
                      // A file changed since the count must not write past the region's place.
                      const LineKindCounts run = CountElements(from, end, parts);
                      if (run.vertices > left.vertices || run.texCoords > left.texCoords
                          || run.faces > left.faces) {
                          same = false;
                          return false;
                      }
                      left.vertices -= run.vertices;
                      left.texCoords -= run.texCoords;
                      left.faces -= run.faces;
                      ParseObjLines(out, from, end, parts);
                      return advance(static_cast<uint64_t>(end - p), 4);
                  });
            same = same && out.vertices == places[i + 1].vertices
                && out.texCoords == places[i + 1].texCoords && out.faces == places[i + 1].faces;
            ends[i] = !same ? 2 : (whole ? 0 : 1);
        });
    } catch (...) {
        // No half-loaded mesh, whatever went wrong.
        mesh.Clear();
        throw;
    }
    bool changed = false;
    for (const int end : ends) {
        if (end == 1) {
            mesh.Clear();
            return false;
        }
        changed = changed || end == 2;
    }
    if (changed) {
        mesh.Clear();
        return std::nullopt;
    }
    return true;
}

namespace {

// The bytes of a block per thread: every block costs each thread a wake-up and a wait for
// the slowest run, and the file's read into the block is done by one thread while the
// others wait, so blocks of 1 MiB a run load faster on 8 cores than blocks of 256 KiB
// (a fifth less time for the 1M-quad pair). A thread reading alone keeps the block that
// stays in its core's cache.
constexpr uint32_t kRunBlockSize = 4 * CLineBlocks::kDefaultBlockSize;
// Files from this size on are read in regions, one a thread.
constexpr uint64_t kRegionsFrom = uint64_t { 1 } << 20;

} // namespace

bool CObjMesh::LoadObjFile(std::string path, ObjLoadParts parts)
{
    return LoadObjFile(std::move(path), parts, CStageMeter());
}

bool CObjMesh::LoadObjFile(
    std::string path, ObjLoadParts parts, const CStageMeter& meter, int threads)
{
    if (threads <= 0)
        threads = std::max(1, ThreadCount() / 2);
    Clear();
    CFile file;
    if (!file.Open(path, CFile::modeRead))
        return false;
    const uint64_t length = file.GetLength();
    if (length == 0 || length > kMaxFileLength) {
        file.Close();
        return false;
    }
    // A file of some size, on several threads: each reads its own part of the file, so
    // that no thread waits while another reads. Changed between the two passes, it is
    // read again the ordinary way, as it then stands.
    if (threads > 1 && length >= kRegionsFrom) {
        const std::optional<bool> loaded = LoadObjFileInRegions(*this, file,
            static_cast<uint32_t>(length), parts, meter, threads, CLineBlocks::kDefaultBlockSize);
        if (loaded.has_value()) {
            file.Close();
            return *loaded;
        }
        file.SeekToBegin();
    }
    const bool loaded = LoadObjStream(
        *this, static_cast<uint32_t>(length),
        [&](char* to, uint32_t count) { return file.Read(to, count); }, [&] { file.SeekToBegin(); },
        threads > 1 ? kRunBlockSize : CLineBlocks::kDefaultBlockSize, parts, meter, threads);
    file.Close();
    return loaded;
}
