#include "preserve/reader.h"

#include "common/line_blocks.h"
#include "framework/file.h"
#include "preserve/lines.h"
#include "preserve/statement.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <vector>

namespace {

struct StatementCounts {
    uint64_t positions = 0;
    uint64_t texCoords = 0;
    uint64_t normals = 0;
    uint64_t faces = 0;
    uint64_t corners = 0;
    // Physical lines.
    uint64_t lines = 0;

    bool operator==(const StatementCounts&) const = default;
};

// Where a part of the file starts, and how much of everything comes before it.
struct PartStart {
    uint64_t offset;
    StatementCounts before;
};

// A part is at least this many blocks long: long enough that taking one is rare, short
// enough that two threads finish theirs close together.
constexpr uint64_t kPartBlocks = 32;

int32_t CheckedCount(uint64_t count)
{
    // Beyond the 32-bit counts of the arrays: no machine this runs on could hold it anyway.
    if (count > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        AfxThrowMemoryException();
    return static_cast<int32_t>(count);
}

// A token as it may be quoted in a message: at most 40 bytes, control bytes as '?'.
std::string Quoted(const char* p, const char* end)
{
    const char* stop = p;
    while (stop < end && !IsObjBlank(*stop))
        ++stop;
    std::string text(p, std::min<std::size_t>(static_cast<std::size_t>(stop - p), 40));
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    }
    if (stop - p > 40)
        text += "...";
    return "'" + text + "'";
}

// The `part`-th reference of the face corner at p ("v/vt/vn", each part ending at a slash),
// as written: at most 40 bytes.
std::string ReferenceText(const char* p, const char* end, int part)
{
    for (; part > 0 && p < end; ++p) {
        if (*p == '/')
            --part;
    }
    const char* stop = p;
    while (stop < end && *stop != '/' && !IsObjBlank(*stop))
        ++stop;
    std::string text(p, std::min<std::size_t>(static_cast<std::size_t>(stop - p), 40));
    if (stop - p > 40)
        text += "...";
    return text;
}

// First pass: how many of everything, so that every array is allocated once, and where the
// parts start.
class CPolyCounter {
public:
    CPolyCounter(CPolyMesh& mesh, uint64_t partSize)
        : m_mesh(mesh)
        , m_partSize(partSize)
    {
        m_parts.push_back({ 0, {} });
    }

    // One run of whole lines, ending `runEnd` bytes into the file.
    void Count(char* p, char* end, uint64_t runEnd, uint64_t size)
    {
        if (m_first) {
            p = SkipByteOrderMark(p, end);
            m_first = false;
            // A run holds at least one whole line unless it is the whole file.
            const ObjLineEnd first = CObjLineEnds(p, end).Next(p);
            if (first.after - first.at == 2)
                m_mesh.m_firstLineEnd = "\r\n";
            else if (first.at < end && *first.at == '\r')
                m_mesh.m_firstLineEnd = "\r";
        }
        if (end > p)
            m_mesh.m_unterminated = end[-1] != '\n' && end[-1] != '\r';
        ForEachObjLine(p, end, [&](const ObjLine& line) { CountLine(line); });
        if (runEnd < size && runEnd - m_parts.back().offset >= m_partSize)
            m_parts.push_back({ runEnd, m_counts });
    }

    const StatementCounts& Totals() const { return m_counts; }
    const std::vector<PartStart>& Parts() const { return m_parts; }

private:
    void CountLine(const ObjLine& line)
    {
        m_counts.lines += line.physicalLines;
        WithObjStatement(line, m_joined, [&](const char* p, const char* end) {
            const char* rest = nullptr;
            switch (ClassifyObjStatement(p, end, &rest)) {
            case ObjKeyword::kPosition:
                ++m_counts.positions;
                break;
            case ObjKeyword::kTexCoord:
                ++m_counts.texCoords;
                break;
            case ObjKeyword::kNormal:
                ++m_counts.normals;
                break;
            case ObjKeyword::kFace:
                ++m_counts.faces;
                m_counts.corners += CountObjTokens(rest, end);
                break;
            case ObjKeyword::kLine:
            case ObjKeyword::kOther:
                break;
            }
        });
    }

    CPolyMesh& m_mesh;
    uint64_t m_partSize;
    StatementCounts m_counts;
    std::vector<PartStart> m_parts;
    CArray<char> m_joined;
    bool m_first = true;
};

// Second pass over one part: the values, checked, written where the count put them.
class CPolyParser {
public:
    CPolyParser(CPolyMesh& mesh, bool keepTexture, const StatementCounts& totals,
        const StatementCounts& before, const StatementCounts& after, bool first,
        CArray<char>& joined, CArray<ObjLineRun>& texLineRuns, PolyReadError& error)
        : m_mesh(mesh)
        , m_keepTexture(keepTexture)
        , m_error(error)
        , m_joined(joined)
        , m_texLineRuns(texLineRuns)
        , m_at(before)
        , m_end(after)
        , m_first(first)
        , m_totalPositions(static_cast<int32_t>(totals.positions))
        , m_totalTexCoords(static_cast<int32_t>(totals.texCoords))
        , m_totalNormals(static_cast<int32_t>(totals.normals))
    {
    }

    // `offset`: where `p` is in the file.
    void Parse(char* p, char* end, uint64_t offset)
    {
        m_runStart = p;
        m_runOffset = offset;
        if (m_first) {
            p = SkipByteOrderMark(p, end);
            m_first = false;
        }
        ForEachObjLine(p, end, [&](const ObjLine& line) {
            if (!m_failed)
                ParseLine(line);
            m_at.lines += line.physicalLines;
        });
    }

    bool Failed() const { return m_failed && !m_changed; }
    // Whether the part held what the count found in it: not so when the file changed
    // between the two passes.
    bool AsCounted() const { return !m_changed && (m_failed || m_at == m_end); }

private:
    void Fail(std::string message)
    {
        m_failed = true;
        m_error.line = m_at.lines + 1;
        m_error.message = std::move(message);
    }

    // More of something than the count found: the file is not the one counted.
    [[gnu::noinline, gnu::cold]] void Changed()
    {
        m_failed = true;
        m_changed = true;
    }

    void ParseLine(const ObjLine& line)
    {
        WithObjStatement(line, m_joined, [&](const char* p, const char* end) {
            const char* rest = nullptr;
            switch (ClassifyObjStatement(p, end, &rest)) {
            case ObjKeyword::kPosition:
                ParsePosition(rest, end);
                break;
            case ObjKeyword::kTexCoord:
                ParseTexCoord(rest, end, line);
                break;
            case ObjKeyword::kNormal:
                if (m_at.normals == m_end.normals)
                    Changed();
                else
                    ++m_at.normals;
                break;
            case ObjKeyword::kFace:
                ParseFace(rest, end);
                break;
            case ObjKeyword::kLine:
                ParsePolyline(rest, end);
                break;
            case ObjKeyword::kOther:
                break;
            }
        });
    }

    // Reads `want` numbers into `values` and checks that whatever follows is numbers too
    // (colours after a position, a third texture coordinate). Counts the numbers read.
    int ScanNumbers(const char* p, const char* end, double* values, int want)
    {
        int count = 0;
        for (p = SkipObjBlanks(p, end); p < end; p = SkipObjBlanks(p, end)) {
            double value = 0.0;
            const char* next = ScanObjReal(p, end, value);
            if (next == nullptr) {
                Fail(Quoted(p, end) + " is not a number");
                return count;
            }
            if (count < want)
                values[count] = value;
            ++count;
            p = next;
        }
        return count;
    }

    void ParsePosition(const char* p, const char* end)
    {
        double xyz[3] = { 0.0, 0.0, 0.0 };
        const int count = ScanNumbers(p, end, xyz, 3);
        if (m_failed)
            return;
        if (count < 3) {
            Fail("a position needs three numbers, this one has " + std::to_string(count));
            return;
        }
        if (m_at.positions == m_end.positions) {
            Changed();
            return;
        }
        m_mesh.m_positions.GetData()[m_at.positions++] = { xyz[0], xyz[1], xyz[2] };
    }

    void ParseTexCoord(const char* p, const char* end, const ObjLine& line)
    {
        double uv[2] = { 0.0, 0.0 };
        const int count = ScanNumbers(p, end, uv, 2);
        if (m_failed)
            return;
        if (count < 1) {
            Fail("a texture coordinate needs at least one number");
            return;
        }
        if (m_at.texCoords == m_end.texCoords) {
            Changed();
            return;
        }
        const uint64_t index = m_at.texCoords++;
        if (!m_keepTexture)
            return;
        m_mesh.m_texCoords.GetData()[index]
            = { static_cast<float>(uv[0]), static_cast<float>(uv[1]) };
        AddTexLine(line);
    }

    void AddTexLine(const ObjLine& line)
    {
        // Below 4 GiB: the reader takes no longer file.
        const auto begin
            = static_cast<uint32_t>(m_runOffset + static_cast<uint64_t>(line.begin - m_runStart));
        const auto end
            = static_cast<uint32_t>(m_runOffset + static_cast<uint64_t>(line.next - m_runStart));
        const int32_t count = m_texLineRuns.GetCount();
        if (count > 0 && m_texLineRuns.GetData()[count - 1].end == begin) {
            ObjLineRun& run = m_texLineRuns.GetData()[count - 1];
            run.end = end;
            ++run.lines;
            return;
        }
        // A file may hold as many runs as lines.
        m_texLineRuns.AddDoubling({ begin, end, 1 });
    }

    // The zero-based index a reference names, or -1 after reporting why it names none.
    // `part`: which reference of the corner `token` it is (0 vertex, 1 texture, 2 normal).
    int32_t Resolve(int64_t ref, int32_t seen, int32_t total, const char* what, int part,
        const char* token, const char* end)
    {
        const int32_t index = ResolveObjIndex(ref, seen, total);
        if (index < 0)
            FailReference(ref, seen, total, what, part, token, end);
        return index;
    }

    // Kept out of the corner loop, which runs for nearly every byte of a face line.
    [[gnu::noinline, gnu::cold]] void FailReference(int64_t ref, int32_t seen, int32_t total,
        const char* what, int part, const char* token, const char* end)
    {
        // As written: `ref` is clamped where it is too large to name anything.
        const std::string refText = ReferenceText(token, end, part);
        if (ref > 0) {
            Fail(Quoted(token, end) + " refers to " + what + " " + refText + ", but the file has "
                + std::to_string(total));
        } else {
            Fail(Quoted(token, end) + " refers to " + what + " " + refText + ", but only "
                + std::to_string(seen) + " come before this line");
        }
    }

    [[gnu::noinline, gnu::cold]] void FailCorner(const char* p, const char* end, bool zero)
    {
        if (zero)
            Fail(Quoted(p, end) + " holds the index 0; indices start at 1");
        else
            Fail(Quoted(p, end) + " is not a face corner (v, v/vt, v//vn or v/vt/vn)");
    }

    [[gnu::noinline, gnu::cold]] void FailCornerCount(int32_t corners)
    {
        Fail("a face needs at least 3 corners, this one has " + std::to_string(corners));
    }

    // Only checked: the writer rewrites the lines that name texture coordinates, and must
    // find each of their points naming what it names now.
    void ParsePolyline(const char* p, const char* end)
    {
        const auto seenPositions = static_cast<int32_t>(m_at.positions);
        const auto seenTexCoords = static_cast<int32_t>(m_at.texCoords);
        int32_t points = 0;
        for (p = SkipObjBlanks(p, end); p < end; p = SkipObjBlanks(p, end)) {
            ObjCornerRef ref {};
            bool zero = false;
            const char* next = ScanObjCorner(p, end, ref, zero);
            // A normal reference ("v//vn", "v/vt/vn") is the second slash.
            if (next == nullptr || std::count(p, next, '/') > 1) {
                Fail(Quoted(p, end) + " is not a line point (v or v/vt)");
                return;
            }
            if (zero) {
                FailCorner(p, end, true);
                return;
            }
            if (Resolve(ref.vertex, seenPositions, m_totalPositions, "position", 0, p, end) < 0)
                return;
            if (ref.tex != 0
                && Resolve(
                       ref.tex, seenTexCoords, m_totalTexCoords, "texture coordinate", 1, p, end)
                    < 0)
                return;
            ++points;
            p = next;
        }
        if (points < 2)
            Fail("a line needs at least 2 points, this one has " + std::to_string(points));
    }

    void ParseFace(const char* p, const char* end)
    {
        const auto seenPositions = static_cast<int32_t>(m_at.positions);
        const auto seenTexCoords = static_cast<int32_t>(m_at.texCoords);
        const auto seenNormals = static_cast<int32_t>(m_at.normals);
        int32_t* const vertices = m_mesh.m_cornerVertices.GetData();
        int32_t* const texRefs = m_mesh.m_cornerTex.GetData();
        int32_t corners = 0;
        for (p = SkipObjBlanks(p, end); p < end; p = SkipObjBlanks(p, end)) {
            ObjCornerRef ref {};
            bool zero = false;
            const char* next = ScanObjCorner(p, end, ref, zero);
            if (next == nullptr || zero) {
                FailCorner(p, end, next != nullptr);
                return;
            }
            const int32_t vertex
                = Resolve(ref.vertex, seenPositions, m_totalPositions, "position", 0, p, end);
            if (vertex < 0)
                return;
            int32_t tex = -1;
            if (ref.tex != 0) {
                tex = Resolve(
                    ref.tex, seenTexCoords, m_totalTexCoords, "texture coordinate", 1, p, end);
                if (tex < 0)
                    return;
            }
            if (ref.normal != 0
                && Resolve(ref.normal, seenNormals, m_totalNormals, "normal", 2, p, end) < 0)
                return;
            if (m_at.corners == m_end.corners) {
                Changed();
                return;
            }
            vertices[m_at.corners] = vertex;
            if (m_keepTexture)
                texRefs[m_at.corners] = tex;
            ++m_at.corners;
            ++corners;
            p = next;
        }
        if (corners < 3) {
            FailCornerCount(corners);
            return;
        }
        if (m_at.faces == m_end.faces) {
            Changed();
            return;
        }
        m_mesh.m_faceStarts.GetData()[++m_at.faces] = static_cast<int32_t>(m_at.corners);
    }

    CPolyMesh& m_mesh;
    bool m_keepTexture;
    PolyReadError& m_error;
    CArray<char>& m_joined;
    CArray<ObjLineRun>& m_texLineRuns;
    // The run of lines being parsed, and where it starts in the file.
    const char* m_runStart = nullptr;
    uint64_t m_runOffset = 0;
    // How much of everything is behind the line being parsed, and at the part's end.
    StatementCounts m_at;
    StatementCounts m_end;
    bool m_first;
    bool m_failed = false;
    bool m_changed = false;
    int32_t m_totalPositions;
    int32_t m_totalTexCoords;
    int32_t m_totalNormals;
};

// How the parse of one part ended.
struct PartOutcome {
    bool parsed = false;
    // The meter asked to stop while it was parsed.
    bool stopped = false;
    bool readWhole = false;
    bool asCounted = false;
    bool failed = false;
    PolyReadError error;
    std::exception_ptr fault;
};

} // namespace

struct CPolyObjLoad::State {
    State(CPolyMesh& target, const PolyReadOptions& options)
        : mesh(target)
        , keepTexture(options.keepTexture)
        , meter(options.meter)
    {
    }

    CPolyMesh& mesh;
    bool keepTexture;
    CStageMeter meter;
    CFile file;
    PolyStreamRead read;
    uint32_t size = 0;
    uint32_t blockSize = CLineBlocks::kDefaultBlockSize;
    // Set when the load ends before any part is parsed.
    bool settled = false;
    PolyRead result = PolyRead::kCannotOpen;
    PolyReadError error;
    StatementCounts totals;
    std::vector<PartStart> parts;
    std::vector<PartOutcome> outcomes;
    // Each part's runs of "vt" lines, joined once all are parsed.
    std::unique_ptr<CArray<ObjLineRun>[]> partTexLineRuns;
    // Parts and outcomes are set before this is; Help reads them only after.
    std::atomic<bool> counted { false };
    std::atomic<int32_t> nextPart { 0 };
    // A part failed, or the meter asked to stop: those after it need not be parsed.
    std::atomic<bool> stop { false };
    // Bytes the parts have parsed so far, for the meter: the count is the first fifth of
    // the way, the parse the rest.
    std::atomic<uint64_t> parsedBytes { 0 };
    // Threads parsing parts. The last to find nothing left closes the file, which
    // elsewhere no other opener may hold meanwhile (the other input may be the same file).
    std::mutex helpers;
    std::condition_variable idle;
    int busy = 0;

    void Settle(PolyRead outcome, PolyReadError why = {})
    {
        settled = true;
        result = outcome;
        error = std::move(why);
    }

    // How far the read has got after `countedBytes` of the count and `parsed` of the parse.
    double Fraction(uint64_t countedBytes, uint64_t parsed) const
    {
        return static_cast<double>(countedBytes + 4 * parsed) / (5.0 * static_cast<double>(size));
    }

    void Load()
    {
        mesh.Clear();
        try {
            if (const char* encoding = WideEncoding()) {
                Settle(PolyRead::kBadInput,
                    { 0, std::string(encoding) + " text; save it as UTF-8 or ASCII" });
                return;
            }
            CLineBlocks blocks(blockSize);
            CPolyCounter counter(mesh, kPartBlocks * blockSize);
            // The bytes handed over in runs so far: a part may start after any of them.
            uint64_t handed = 0;
            // Before each block is read, the meter hears how far the count has got; asked
            // to stop, the stream delivers nothing more, which ends the walk.
            bool stopped = false;
            const bool whole = blocks.WalkAt(
                0, size,
                [&](uint64_t offset, char* to, uint32_t count) {
                    stopped = !meter.Report(Fraction(offset, 0));
                    return stopped ? 0u : read(offset, to, count);
                },
                [&](char* p, char* end) {
                    handed += static_cast<uint64_t>(end - p);
                    counter.Count(p, end, handed, size);
                },
                EndsObjLine);
            if (stopped) {
                mesh.Clear();
                Settle(PolyRead::kStopped);
                return;
            }
            if (!whole) {
                mesh.Clear();
                Settle(PolyRead::kBadInput, { 0, "the file could not be read whole" });
                return;
            }
            totals = counter.Totals();
            parts = counter.Parts();
            outcomes.resize(parts.size());
            partTexLineRuns = std::make_unique<CArray<ObjLineRun>[]>(parts.size());
            Allocate();
        } catch (...) {
            mesh.Clear();
            throw;
        }
        counted.store(true, std::memory_order_release);
    }

    const char* WideEncoding()
    {
        char head[4];
        const uint32_t got = read(0, head, size < 4 ? size : 4);
        return WideTextEncoding(head, head + got);
    }

    void Allocate()
    {
        mesh.m_positions.SetSizeForOverwrite(CheckedCount(totals.positions));
        mesh.m_faceStarts.SetSizeForOverwrite(CheckedCount(totals.faces + 1));
        mesh.m_cornerVertices.SetSizeForOverwrite(CheckedCount(totals.corners));
        CheckedCount(totals.texCoords);
        CheckedCount(totals.normals);
        if (keepTexture) {
            mesh.m_texCoords.SetSizeForOverwrite(CheckedCount(totals.texCoords));
            mesh.m_cornerTex.SetSizeForOverwrite(CheckedCount(totals.corners));
        }
        mesh.m_faceStarts.GetData()[0] = 0;
    }

    void Help() noexcept
    {
        if (!counted.load(std::memory_order_acquire))
            return;
        {
            const std::lock_guard<std::mutex> lock(helpers);
            ++busy;
        }
        ParseParts();
        const std::lock_guard<std::mutex> lock(helpers);
        if (--busy == 0) {
            file.Abort();
            idle.notify_all();
        }
    }

    void ParseParts()
    {
        const auto count = static_cast<int32_t>(parts.size());
        CLineBlocks blocks(blockSize);
        CArray<char> joined;
        for (;;) {
            if (stop.load(std::memory_order_relaxed))
                return;
            const int32_t part = nextPart.fetch_add(1, std::memory_order_relaxed);
            if (part >= count)
                return;
            PartOutcome& outcome = outcomes[static_cast<std::size_t>(part)];
            outcome.parsed = true;
            try {
                Parse(part, blocks, joined, outcome);
            } catch (...) {
                outcome.fault = std::current_exception();
            }
            if (outcome.fault || outcome.stopped || outcome.failed || !outcome.readWhole
                || !outcome.asCounted)
                stop.store(true, std::memory_order_relaxed);
        }
    }

    void Parse(int32_t part, CLineBlocks& blocks, CArray<char>& joined, PartOutcome& outcome)
    {
        const auto index = static_cast<std::size_t>(part);
        const PartStart& start = parts[index];
        const bool last = index + 1 == parts.size();
        const uint64_t end = last ? size : parts[index + 1].offset;
        const StatementCounts& after = last ? totals : parts[index + 1].before;
        CPolyParser parser(mesh, keepTexture, totals, start.before, after, part == 0, joined,
            partTexLineRuns[index], outcome.error);
        uint64_t parsed = start.offset;
        // Asked to stop, the stream delivers nothing more. A part under way when another
        // fails is still parsed to its end: the failure reported is the first in the file.
        const auto readOn = [&](uint64_t offset, char* to, uint32_t count) {
            return outcome.stopped ? 0u : read(offset, to, count);
        };
        outcome.readWhole = blocks.WalkAt(
            start.offset, static_cast<uint32_t>(end - start.offset), readOn,
            [&](char* p, char* runEnd) {
                parser.Parse(p, runEnd, parsed);
                const auto bytes = static_cast<uint64_t>(runEnd - p);
                parsed += bytes;
                const uint64_t all
                    = parsedBytes.fetch_add(bytes, std::memory_order_relaxed) + bytes;
                outcome.stopped = !meter.Report(Fraction(size, all));
            },
            EndsObjLine);
        outcome.failed = parser.Failed();
        outcome.asCounted = parser.AsCounted();
    }

    // One list in file order, a run cut by a part's end joined again.
    void JoinTexLineRuns()
    {
        int64_t total = 0;
        for (std::size_t part = 0; part < parts.size(); ++part)
            total += partTexLineRuns[part].GetCount();
        CArray<ObjLineRun>& runs = mesh.m_texLineRuns;
        runs.Reserve(CheckedCount(static_cast<uint64_t>(total)));
        for (std::size_t part = 0; part < parts.size(); ++part) {
            const CArray<ObjLineRun>& own = partTexLineRuns[part];
            for (int32_t i = 0; i < own.GetCount(); ++i) {
                const ObjLineRun& run = own.GetData()[i];
                const int32_t count = runs.GetCount();
                if (count > 0 && runs.GetData()[count - 1].end == run.begin) {
                    runs.GetData()[count - 1].end = run.end;
                    runs.GetData()[count - 1].lines += run.lines;
                } else {
                    runs.Add(run);
                }
            }
            partTexLineRuns[part].RemoveAll();
        }
    }

    PolyRead Result(PolyReadError& why)
    {
        {
            std::unique_lock<std::mutex> lock(helpers);
            idle.wait(lock, [&] { return busy == 0; });
        }
        if (settled) {
            why = error;
            return result;
        }
        for (PartOutcome& outcome : outcomes) {
            if (outcome.fault) {
                mesh.Clear();
                std::rethrow_exception(outcome.fault);
            }
        }
        for (const PartOutcome& outcome : outcomes) {
            if (outcome.stopped) {
                mesh.Clear();
                why = {};
                return PolyRead::kStopped;
            }
        }
        for (const PartOutcome& outcome : outcomes) {
            if (outcome.parsed && (!outcome.readWhole || !outcome.asCounted)) {
                mesh.Clear();
                why = { 0, "the file could not be read whole" };
                return PolyRead::kBadInput;
            }
        }
        for (const PartOutcome& outcome : outcomes) {
            if (outcome.failed) {
                mesh.Clear();
                why = outcome.error;
                return PolyRead::kBadInput;
            }
        }
        try {
            JoinTexLineRuns();
        } catch (...) {
            mesh.Clear();
            throw;
        }
        mesh.m_normalCount = static_cast<int32_t>(totals.normals);
        why = {};
        return PolyRead::kRead;
    }
};

CPolyObjLoad::CPolyObjLoad(CPolyMesh& mesh, const PolyReadOptions& options)
    : m_state(std::make_unique<State>(mesh, options))
{
}

CPolyObjLoad::~CPolyObjLoad() = default;

void CPolyObjLoad::LoadFile(const std::string& path)
{
    State& state = *m_state;
    state.mesh.Clear();
    if (!state.file.Open(path, CFile::modeRead)) {
        state.Settle(PolyRead::kCannotOpen);
        return;
    }
    const uint64_t length = state.file.GetLength();
    if (length > kMaxFileLength) {
        state.file.Abort();
        state.Settle(PolyRead::kBadInput, { 0, "files of 4 GiB or more are not read" });
        return;
    }
    state.size = static_cast<uint32_t>(length);
    state.read = [&file = state.file](uint64_t offset, char* to, uint32_t count) {
        return file.ReadAt(to, count, offset);
    };
    try {
        state.Load();
    } catch (...) {
        state.file.Abort();
        throw;
    }
    if (state.settled)
        state.file.Abort();
    else
        state.Help();
}

void CPolyObjLoad::LoadStream(uint32_t size, const PolyStreamRead& read, uint32_t blockSize)
{
    State& state = *m_state;
    state.size = size;
    state.read = read;
    state.blockSize = blockSize < 1 ? 1 : blockSize;
    state.Load();
    if (!state.settled)
        state.Help();
}

void CPolyObjLoad::Help() noexcept
{
    m_state->Help();
}

PolyRead CPolyObjLoad::Result(PolyReadError& error)
{
    return m_state->Result(error);
}

PolyRead ReadPolyObjStream(uint32_t size, const PolyStreamRead& read, uint32_t blockSize,
    CPolyMesh& mesh, const PolyReadOptions& options, PolyReadError& error)
{
    CPolyObjLoad load(mesh, options);
    load.LoadStream(size, read, blockSize);
    return load.Result(error);
}

PolyRead ReadPolyObjFile(
    const std::string& path, CPolyMesh& mesh, const PolyReadOptions& options, PolyReadError& error)
{
    CPolyObjLoad load(mesh, options);
    load.LoadFile(path);
    return load.Result(error);
}
