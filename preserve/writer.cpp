#include "preserve/writer.h"

#include "common/block_writer.h"
#include "common/byte_sum.h"
#include "common/line_blocks.h"
#include "framework/chunk_pool.h"
#include "framework/prefetch.h"
#include "framework/save_file.h"
#include "framework/thread_count.h"
#include "number/digit_run.h"
#include "number/number_print.h"
#include "preserve/line_source.h"
#include "preserve/ordered_chunks.h"
#include "preserve/part_counts.h"
#include "preserve/statement.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// Whether the UV file's "vt" lines are still to be written.
enum class TexLines : uint8_t { kAhead, kWritten };

// How the sculpt file's last line ends, as the walk leaves it: what Finish writes after it
// follows from this alone.
enum class LastLineEnd : uint8_t {
    // The walk is not over.
    kUnknown,
    // Written with its line end, or the file is empty: texture lines may follow at once.
    kWritten,
    // Written, and the file ends without a line end: one goes before texture lines.
    kMissing,
    // It ends in a backslash and is copied as it stands; its line end is held back
    // (m_heldLineEnd). At the end of the file a backslash continues nothing, but before a
    // line end with more lines after it it would take the first of them in: a blank after
    // it keeps the line what it was when texture lines follow.
    kHeldAfterBackslash,
    // The same without a line end: a blank and a line end go before texture lines.
    kMissingAfterBackslash,
};

// Where a writer's bytes go: the output file through a block, or (a part formatted on a
// core of its own) a buffer that is written to the file later, in order.
class COutput {
public:
    explicit COutput(CFile& file) { m_file.emplace(file); }
    explicit COutput(std::vector<char>& buffer)
        : m_buffer(&buffer)
    {
    }

    void Append(const char* text, std::size_t size)
    {
        if (m_buffer != nullptr)
            m_buffer->insert(m_buffer->end(), text, text + size);
        else
            m_file->Append(text, size);
    }
    // A block or more formatted elsewhere.
    void Pass(const char* bytes, std::size_t size)
    {
        if (m_buffer != nullptr)
            Append(bytes, size);
        else
            m_file->WriteThrough(bytes, size);
    }
    void Drain()
    {
        if (m_file)
            m_file->Drain();
    }
    uint64_t Written() const { return m_buffer != nullptr ? m_buffer->size() : m_file->Written(); }

private:
    std::optional<CBlockWriter> m_file;
    std::vector<char>* m_buffer = nullptr;
};

// The output is formatted on several cores only when the file was read in parts and has
// at least this many of them.
constexpr int32_t kMinParallelParts = 2;

} // namespace

class CPreservedObjWriter::CImpl {
public:
    CImpl(CFile& out, const CFile& sculptFile, const std::string& uvPath, const CPolyMesh& sculpt,
        const CPolyMesh& uv, const CPolyMatch& match, const CStageMeter& meter)
        : m_out(out)
        , m_meter(meter)
        , m_sculptFile(sculptFile)
        , m_uvPath(uvPath)
        , m_sculpt(sculpt)
        , m_uv(uv)
        , m_match(match)
        , m_lineEnd(sculpt.m_firstLineEnd)
    {
    }

    // A formatter of part `part` of the reader's parts into `buffer`, for `whole` (which
    // has checked the file's length): everything but the UV file's "vt" lines, whose place
    // it keeps (TexMark) when they go in this part.
    CImpl(std::vector<char>& buffer, const CImpl& whole, int32_t part, bool texHere)
        : m_out(buffer)
        , m_sculptFile(whole.m_sculptFile)
        , m_uvPath(whole.m_uvPath)
        , m_sculpt(whole.m_sculpt)
        , m_uv(whole.m_uv)
        , m_match(whole.m_match)
        , m_lineEnd(whole.m_lineEnd)
        , m_length(whole.m_length)
        , m_tex(texHere ? TexLines::kAhead : TexLines::kWritten)
        , m_part(part)
        , m_writtenBefore(part > 0)
    {
        const PartStart& start = m_sculpt.m_partStarts.GetData()[part];
        const PartStart& end = m_sculpt.m_partStarts.GetData()[part + 1];
        m_faces = static_cast<int32_t>(start.before.faces);
        m_positions = static_cast<int32_t>(start.before.positions);
        m_normals = static_cast<int32_t>(start.before.normals);
        // A face beyond the part's is a change, found where the walk stops before it.
        m_faceLimit = static_cast<int32_t>(end.before.faces);
        m_begun = true;
        m_source.Begin(start.offset, static_cast<uint32_t>(end.offset - start.offset));
    }

    bool WriteHead()
    {
        assert(!m_begun);
        m_begun = true;
        m_length = m_sculptFile.GetLength();
        if (m_length != m_sculpt.m_fileLength)
            Changed();
        if (InParts())
            return WritePartsBefore(m_texPart) && WriteTexHead();
        m_source.Begin(0, static_cast<uint32_t>(m_length));
        // Before the first line that needs the UV file or a match.
        m_faceLimit = kHead;
        return Walk();
    }

    bool WriteFacesBelow(int32_t end)
    {
        assert(m_begun && end <= m_sculpt.FaceCount());
        if (m_parts > 0)
            return WritePartsBefore(PartsBelow(end));
        assert(m_faceLimit == kNoLimit ? end == m_sculpt.FaceCount() : end >= m_faceLimit);
        // Up to the end: a face beyond the count is a change, found where it is written.
        m_faceLimit = end == m_sculpt.FaceCount() ? kNoLimit : end;
        return Walk();
    }

    bool Finish()
    {
        assert(m_end != LastLineEnd::kUnknown && !m_stopped);
        const bool texAfter = m_tex == TexLines::kAhead && !m_uv.m_texLineRuns.IsEmpty();
        // Texture lines come here only in a file without faces, so never with a run open.
        assert(!(texAfter && m_inMarkedRun));
        const bool after = texAfter || m_inMarkedRun;
        switch (m_end) {
        case LastLineEnd::kUnknown:
        case LastLineEnd::kWritten:
            break;
        case LastLineEnd::kMissing:
            if (after)
                AppendLineEnd();
            break;
        case LastLineEnd::kHeldAfterBackslash:
            if (after)
                m_out.Append(" ", 1);
            m_out.Append(m_heldLineEnd.data(), m_heldLineEnd.size());
            break;
        case LastLineEnd::kMissingAfterBackslash:
            if (after) {
                m_out.Append(" ", 1);
                AppendLineEnd();
            }
            break;
        }
        if (texAfter)
            WriteTexLines();
        if (m_inMarkedRun)
            RestoreGroup();
        // A request to stop that came after the last block still keeps the output out.
        if (m_stopped || m_meter.Stopped())
            return false;
        m_out.Drain();
        return true;
    }

    [[noreturn]] void Changed() const
    {
        AfxThrowFileException(CFileException::changed, m_sculptFile.GetFilePath());
    }

    [[noreturn]] void UvChanged() const
    {
        AfxThrowFileException(CFileException::changed, AfxFullPath(m_uvPath));
    }

private:
    // What a part's formatter hands on to be written in order.
    struct PartResult {
        std::vector<char> bytes;
        // Where the UV file's "vt" lines go in `bytes`, or -1.
        int64_t texMark = -1;
        uint64_t sum = 0;
        LastLineEnd end = LastLineEnd::kUnknown;
        std::string heldLineEnd;
    };

    // Whether the output is formatted in the reader's parts on every core (set up then):
    // only where the threads and parts are there, and never where the order of the file's
    // lines carries a state from one part to the next that the parts' counts do not tell
    // (the runs of faces marked as without UVs), nor where the UV file's "vt" lines go at
    // the end of the file or lines dropped from its start may leave nothing written
    // before a line that starts with a byte-order mark's bytes.
    bool InParts()
    {
        const int32_t parts = m_sculpt.m_partStarts.GetCount() - 1;
        if (m_mark || parts < kMinParallelParts)
            return false;
        const PartStart* starts = m_sculpt.m_partStarts.GetData();
        const StatementCounts& totals = starts[parts].before;
        if (totals.faces != static_cast<uint64_t>(m_sculpt.FaceCount())
            || (totals.faces == 0 && totals.texCoords == 0)
            || (totals.texCoords > 0 && m_uv.m_texLineRuns.IsEmpty()))
            return false;
        const int threads = ThreadCount();
        if (threads < 2)
            return false;
        m_texPart = 0;
        while (
            starts[m_texPart + 1].before.faces == 0 && starts[m_texPart + 1].before.texCoords == 0)
            ++m_texPart;
        m_pool = std::make_unique<CChunkPool>(threads);
        m_parts = parts;
        return true;
    }

    // With the head: the part the UV file's "vt" lines go in, up to their place, and those
    // lines, which need nothing but the UV file; the part is formatted again once its faces
    // are settled, and written from that place on.
    bool WriteTexHead()
    {
        std::vector<char> bytes;
        CImpl formatter(bytes, *this, m_texPart, true);
        formatter.m_faceLimit = kHead;
        formatter.Walk();
        // It holds none of the lines its count found.
        if (formatter.m_end != LastLineEnd::kUnknown)
            Changed();
        m_out.Pass(bytes.data(), bytes.size());
        WriteTexLines();
        return !m_stopped;
    }

    // How many leading parts have all their faces below `end`.
    int32_t PartsBelow(int32_t end) const
    {
        if (end == m_sculpt.FaceCount())
            return m_parts;
        const PartStart* starts = m_sculpt.m_partStarts.GetData();
        int32_t parts = m_nextPart;
        while (parts < m_parts && starts[parts + 1].before.faces <= static_cast<uint64_t>(end))
            ++parts;
        return parts;
    }

    // Formats the parts from m_nextPart up to `end` on every core and writes them in order
    // (with the UV file's "vt" lines where they go); false once stopped.
    bool WritePartsBefore(int32_t end)
    {
        if (end <= m_nextPart)
            return !m_stopped;
        const int32_t first = m_nextPart;
        const int32_t count = end - first;
        std::vector<PartResult> results(static_cast<std::size_t>(count));
        std::atomic<bool> stopped { false };
        const PartStart* starts = m_sculpt.m_partStarts.GetData();
        // Enough parts ahead that the writing in order seldom waits (a part is formatted in
        // about the time two are written), few enough that the buffers stay a few megabytes.
        const int ahead = m_pool->Threads() / 2 + 2;
        const bool whole = RunChunksInOrder(
            *m_pool, count, ahead,
            [&](int i) {
                if (stopped.load(std::memory_order_relaxed))
                    return false;
                const int32_t part = first + i;
                PartResult& result = results[static_cast<std::size_t>(i)];
                {
                    const std::lock_guard<std::mutex> hold(m_spareLock);
                    if (!m_spare.empty()) {
                        result.bytes = std::move(m_spare.back());
                        m_spare.pop_back();
                    }
                }
                // Rewritten faces are a little longer than they were.
                const uint64_t size = starts[part + 1].offset - starts[part].offset;
                result.bytes.reserve(static_cast<std::size_t>(size + size / 4 + 4096));
                CImpl formatter(result.bytes, *this, part, part == m_texPart);
                formatter.Walk();
                // Stopped before a face beyond the part's count.
                if (formatter.m_end == LastLineEnd::kUnknown)
                    Changed();
                result.texMark = formatter.m_texMark;
                result.sum = formatter.m_sum;
                result.end = formatter.m_end;
                result.heldLineEnd = std::move(formatter.m_heldLineEnd);
                return true;
            },
            [&](int i) {
                PartResult& result = results[static_cast<std::size_t>(i)];
                const char* bytes = result.bytes.data();
                const std::size_t size = result.bytes.size();
                // The bytes before the "vt" lines' place, and those lines, went with the head.
                const auto from
                    = static_cast<std::size_t>(result.texMark >= 0 ? result.texMark : 0);
                m_out.Pass(bytes + from, size - from);
                result.bytes.clear();
                {
                    const std::lock_guard<std::mutex> hold(m_spareLock);
                    m_spare.push_back(std::move(result.bytes));
                }
                m_sum += result.sum;
                const int32_t part = first + i;
                m_nextPart = part + 1;
                if (m_nextPart == m_parts) {
                    if (m_sum != m_sculpt.m_fileSum)
                        Changed();
                    m_end = result.end;
                    m_heldLineEnd = std::move(result.heldLineEnd);
                }
                Walked(
                    static_cast<double>(starts[part + 1].offset) / static_cast<double>(m_length));
                if (m_stopped)
                    stopped.store(true, std::memory_order_relaxed);
            });
        return whole && !m_stopped;
    }

    // Whether the walk waits before a line of `kind`: at the head, before the first that
    // needs the UV file or a match; after it, before face m_faceLimit.
    bool WaitsBefore(ObjKeyword kind) const
    {
        if (m_faceLimit == kHead)
            return kind == ObjKeyword::kTexCoord || kind == ObjKeyword::kFace;
        return kind == ObjKeyword::kFace && m_faces == m_faceLimit;
    }

    // Walks on through the sculpt file until a line it waits before (left for the next
    // walk), or to its end; false once stopped.
    bool Walk()
    {
        while (!m_stopped && m_end == LastLineEnd::kUnknown) {
            if (m_run == nullptr && !NextRun())
                break;
            // The lines of the run, through locals: the loop every byte of the file goes
            // through.
            char* p = m_next;
            char* const end = m_run->End();
            CObjLineEnds& ends = *m_ends;
            while (p < end) {
                const ObjSourceLine line = m_run->LineAt(p, ends);
                const char* rest = nullptr;
                const ObjKeyword kind = ClassifyObjStatement(line.text, line.textEnd, &rest);
                p = line.physical.next;
                if (WaitsBefore(kind)) {
                    // Read again when the walk goes on, its line ends looked for again (a
                    // continued line's were passed). The bytes before it are out of the way
                    // first: the wait may be long.
                    m_next = line.physical.begin;
                    m_ends.emplace(m_next, end);
                    CopyPending(line.physical.begin);
                    return true;
                }
                Line(line, kind, rest);
                if (m_stopped)
                    return false;
            }
            m_next = p;
            EndRun();
        }
        return !m_stopped;
    }

    // The next run of the sculpt file, or false (with the walk's end handled) when none.
    bool NextRun()
    {
        m_run = m_source.NextRun([&](uint64_t at, char* to, uint32_t count) {
            const uint32_t got = m_sculptFile.ReadAt(to, count, at);
            m_sum += ByteSum(at, to, got);
            return got;
        });
        if (m_run == nullptr) {
            EndWalk();
            return false;
        }
        // Lines copied as they stand are gathered into one run per block of the file, the
        // byte-order mark with them.
        m_copyFrom = m_run->Begin();
        if (m_run->Offset() == 0)
            m_fileStart = m_run->Begin();
        m_next = m_run->Text();
        m_ends.emplace(m_run->Text(), m_run->End());
        return true;
    }

    void EndRun()
    {
        const bool last = m_run->EndOffset() == m_length;
        if (last) {
            // Its line end is held back where the last line ends in a backslash and is
            // copied as it stands: what Finish may write after it decides how it is written.
            const bool backslash = m_lastLine.begin != nullptr
                && ContinuesObjLine(m_lastLine.begin, m_lastLine.contentEnd);
            if (backslash && m_copyFrom != nullptr && m_copyFrom <= m_lastLine.contentEnd) {
                CopyPending(m_lastLine.contentEnd);
                m_heldLineEnd.assign(m_lastLine.contentEnd,
                    static_cast<std::size_t>(m_run->End() - m_lastLine.contentEnd));
                m_end = m_heldLineEnd.empty() ? LastLineEnd::kMissingAfterBackslash
                                              : LastLineEnd::kHeldAfterBackslash;
            }
        }
        CopyPending(m_run->End());
        const double walked
            = static_cast<double>(m_run->EndOffset()) / static_cast<double>(m_length);
        m_run = nullptr;
        Walked(walked);
    }

    // The sculpt file is walked: it must be what the reader saw, line for line and byte
    // for byte (lines rewritten in place keep their structure, and only the sum tells).
    void EndWalk()
    {
        if (m_part >= 0) {
            // A part: it must hold what the reader counted in it; the sums of all parts
            // are checked once they are written.
            const StatementCounts& end = m_sculpt.m_partStarts.GetData()[m_part + 1].before;
            if (m_source.Short() || static_cast<uint64_t>(m_faces) != end.faces
                || static_cast<uint64_t>(m_positions) != end.positions
                || static_cast<uint64_t>(m_normals) != end.normals)
                Changed();
        } else if (m_source.Short() || m_sum != m_sculpt.m_fileSum
            || m_faces != m_sculpt.FaceCount() || m_positions != m_sculpt.m_positions.GetCount()) {
            Changed();
        }
        if (m_end == LastLineEnd::kUnknown)
            m_end = m_sculpt.m_unterminated ? LastLineEnd::kMissing : LastLineEnd::kWritten;
    }

    // One more block of the sculpt file walked: `fraction` of it.
    void Walked(double fraction)
    {
        m_walked = fraction;
        if (!m_meter.Report(fraction))
            m_stopped = true;
    }

    void AppendLineEnd() { m_out.Append(m_lineEnd, std::strlen(m_lineEnd)); }

    void CopyPending(const char* upTo)
    {
        if (m_copyFrom != nullptr && upTo > m_copyFrom) {
            // Lines dropped from the start of the file (texture lines, where the UV file has
            // none) may leave one first that begins with the bytes of a byte-order mark,
            // which the reader would take as one there: an empty line goes before it.
            if (!m_writtenBefore && m_out.Written() == 0 && m_copyFrom != m_fileStart
                && (StartsWithByteOrderMark(m_copyFrom, upTo)
                    || WideTextEncoding(m_copyFrom, upTo) != nullptr))
                AppendLineEnd();
            m_out.Append(m_copyFrom, static_cast<std::size_t>(upTo - m_copyFrom));
        }
        m_copyFrom = nullptr;
    }

    void Line(const ObjSourceLine& source, ObjKeyword kind, const char* rest)
    {
        const ObjLine& line = source.physical;
        m_lastLine = line;
        const char* const contentEnd = source.textEnd;
        switch (kind) {
        case ObjKeyword::kTexCoord:
            CopyPending(line.begin);
            if (m_tex == TexLines::kAhead)
                WriteTexLines();
            m_copyFrom = line.next;
            return;
        case ObjKeyword::kFace:
            CopyPending(line.begin);
            if (m_tex == TexLines::kAhead)
                WriteTexLines();
            if (m_mark && !m_stopped)
                MarkFace();
            if (!m_stopped)
                WriteFace(rest, contentEnd, line);
            m_copyFrom = line.next;
            return;
        case ObjKeyword::kPosition:
            ++m_positions;
            break;
        case ObjKeyword::kNormal:
            ++m_normals;
            break;
        case ObjKeyword::kLine:
            if (m_inMarkedRun)
                EndMarkedRun(line.begin);
            // Its texture references name the sculpt's texture coordinates, which the UV
            // file's take the place of: written without them. Others stay as they stand.
            if (std::memchr(rest, '/', static_cast<std::size_t>(contentEnd - rest)) == nullptr)
                break;
            CopyPending(line.begin);
            WritePolyline(rest, contentEnd, line);
            m_copyFrom = line.next;
            return;
        case ObjKeyword::kOther:
            if (m_mark)
                OtherStatement(source, rest);
            break;
        }
    }

    static constexpr char kMarkGroup[] = "g veltrano_no_uvs";

    // Marking: a face about to be written opens a run of unmatched ones or ends one.
    void MarkFace()
    {
        // A face beyond the count is a change, found by WriteFace.
        if (m_faces >= m_sculpt.FaceCount())
            return;
        const bool unmatched = !TakesUvs(m_match.m_faces.GetData()[m_faces]);
        if (unmatched == m_inMarkedRun)
            return;
        if (unmatched) {
            m_out.Append(kMarkGroup, sizeof kMarkGroup - 1);
            AppendLineEnd();
            m_inMarkedRun = true;
        } else {
            RestoreGroup();
        }
    }

    // Marking: a statement that is no face, "v", "vt", "vn" or "l". A "g" line is the group
    // put back after a run (and ends one without it); a "p" line ends a run.
    void OtherStatement(const ObjSourceLine& source, const char* rest)
    {
        const char* const text = SkipObjBlanks(source.text, source.textEnd);
        if (rest != text + 1 || (*text != 'g' && *text != 'p'))
            return;
        if (*text == 'g') {
            m_group.assign(text, static_cast<std::size_t>(source.textEnd - text));
            m_inMarkedRun = false;
        } else if (m_inMarkedRun) {
            EndMarkedRun(source.physical.begin);
        }
    }

    // Puts the group back right before the line at `lineBegin`, which is then copied as it
    // stands.
    void EndMarkedRun(const char* lineBegin)
    {
        CopyPending(lineBegin);
        RestoreGroup();
        m_copyFrom = lineBegin;
    }

    void RestoreGroup()
    {
        if (m_group.empty())
            m_out.Append("g default", 9);
        else
            m_out.Append(m_group.data(), m_group.size());
        AppendLineEnd();
        m_inMarkedRun = false;
    }

    // The UV file, opened once its load has let go of it. Where files are opened
    // exclusively and one file is both inputs (however spelled), it cannot be opened
    // beside the sculpt, which is then read for it.
    const CFile& UvFile()
    {
        if (m_uvFile.IsOpen())
            return m_uvFile;
        CFileException::Cause cause = CFileException::generic;
        if (m_uvFile.Open(m_uvPath, CFile::modeRead, &cause))
            return m_uvFile;
        if (m_sculptFile.IsFile(m_uvPath))
            return m_sculptFile;
        AfxThrowFileException(cause, AfxFullPath(m_uvPath));
    }

    // The UV file's "vt" lines, read again from where the reader found them; each must
    // still be one.
    void WriteTexLines()
    {
        m_tex = TexLines::kWritten;
        if (m_part >= 0) {
            // A part's formatter keeps their place; they are written as it is.
            m_texMark = static_cast<int64_t>(m_out.Written());
            m_writtenBefore = !m_uv.m_texLineRuns.IsEmpty();
            return;
        }
        if (m_uv.m_texLineRuns.IsEmpty())
            return;
        const CFile& from = UvFile();
        if (m_pool != nullptr) {
            WriteTexLinesInPieces(from);
            return;
        }
        // A source of its own: the sculpt's may hold a continued face line being written.
        CObjLineSource source;
        for (int32_t i = 0, n = m_uv.m_texLineRuns.GetCount(); i < n && !m_stopped; ++i) {
            const ObjLineRun run = m_uv.m_texLineRuns.GetData()[i];
            int32_t lines = 0;
            uint64_t sum = 0;
            const bool whole = CopyTexLines(
                source, from, run.begin, run.end, m_out, lines, sum, [this] { return m_stopped; },
                // Many megabytes of them at once on a big file: the walk through the sculpt
                // file stands still meanwhile, but a request to stop is seen.
                [this] { Walked(m_walked); });
            if (m_stopped)
                return;
            // Lines rewritten in place keep their structure: only the sum tells.
            if (!whole || lines != run.lines || sum != run.sum)
                UvChanged();
        }
    }

    // The "vt" lines of the UV file in [begin, end) (whole lines) copied to `out`, each with
    // the output's line end, counted and summed into `lines` and `sum`; each must still be
    // one. False when the file came short or stopped() asked to stop; walked() after each
    // run of them.
    template <class Stopped, class Walked>
    bool CopyTexLines(CObjLineSource& source, const CFile& from, uint64_t begin, uint64_t end,
        COutput& out, int32_t& lines, uint64_t& sum, Stopped&& stopped, Walked&& walked) const
    {
        const std::size_t lineEndSize = std::strlen(m_lineEnd);
        return source.Walk(
            begin, static_cast<uint32_t>(end - begin),
            [&](uint64_t at, char* to, uint32_t count) {
                if (stopped())
                    return 0u;
                const uint32_t got = from.ReadAt(to, count, at);
                sum += ByteSum(at, to, got);
                return got;
            },
            [&](const CObjRun& texRun) {
                texRun.ForEachLine([&](const ObjSourceLine& texLine) {
                    const ObjLine& line = texLine.physical;
                    const char* rest = nullptr;
                    if (ClassifyObjStatement(texLine.text, texLine.textEnd, &rest)
                        != ObjKeyword::kTexCoord)
                        UvChanged();
                    out.Append(line.begin, static_cast<std::size_t>(line.contentEnd - line.begin));
                    // A continued line whose last part is empty ends in the carriage return
                    // of the line end before that part: a line feed after it would make the
                    // two one line end, and the next line a part.
                    if (*m_lineEnd == '\n' && line.contentEnd[-1] == '\r')
                        out.Append("\r", 1);
                    else
                        out.Append(m_lineEnd, lineEndSize);
                    ++lines;
                });
                walked();
            });
    }

    // The same in pieces of each run cut where lines start, copied on every core into
    // buffers and written in order.
    void WriteTexLinesInPieces(const CFile& from)
    {
        constexpr uint64_t kPiece = uint64_t { 1 } << 20;
        struct Piece {
            uint64_t begin;
            uint64_t end;
            int32_t run;
            std::vector<char> bytes;
            int32_t lines = 0;
            uint64_t sum = 0;
            bool whole = false;
        };
        const uint64_t length = from.GetLength();
        const auto size = static_cast<uint32_t>(length < kMaxFileLength ? length : kMaxFileLength);
        const PolyStreamRead read
            = [&from](uint64_t at, char* to, uint32_t count) { return from.ReadAt(to, count, at); };
        std::vector<Piece> pieces;
        for (int32_t i = 0, n = m_uv.m_texLineRuns.GetCount(); i < n; ++i) {
            const ObjLineRun run = m_uv.m_texLineRuns.GetData()[i];
            for (uint64_t begin = run.begin; begin < run.end;) {
                uint64_t end = run.end;
                if (run.end - begin > kPiece)
                    end = std::min<uint64_t>(
                        run.end, LineStartAtOrAfter(read, size, begin + kPiece));
                pieces.push_back({ begin, end, i, {} });
                begin = end;
            }
        }
        std::atomic<bool> stopped { false };
        int32_t lines = 0;
        uint64_t sum = 0;
        RunChunksInOrder(
            *m_pool, static_cast<int>(pieces.size()), m_pool->Threads() / 2 + 2,
            [&](int i) {
                if (stopped.load(std::memory_order_relaxed))
                    return false;
                Piece& piece = pieces[static_cast<std::size_t>(i)];
                {
                    const std::lock_guard<std::mutex> hold(m_spareLock);
                    if (!m_spare.empty()) {
                        piece.bytes = std::move(m_spare.back());
                        m_spare.pop_back();
                    }
                }
                piece.bytes.reserve(static_cast<std::size_t>(piece.end - piece.begin + 4096));
                COutput out(piece.bytes);
                CObjLineSource source;
                piece.whole = CopyTexLines(
                    source, from, piece.begin, piece.end, out, piece.lines, piece.sum,
                    [&] { return stopped.load(std::memory_order_relaxed); }, [] {});
                return !stopped.load(std::memory_order_relaxed);
            },
            [&](int i) {
                Piece& piece = pieces[static_cast<std::size_t>(i)];
                m_out.Pass(piece.bytes.data(), piece.bytes.size());
                piece.bytes.clear();
                {
                    const std::lock_guard<std::mutex> hold(m_spareLock);
                    m_spare.push_back(std::move(piece.bytes));
                }
                if (!piece.whole)
                    UvChanged();
                lines += piece.lines;
                sum += piece.sum;
                const bool runEnds = static_cast<std::size_t>(i) + 1 == pieces.size()
                    || pieces[static_cast<std::size_t>(i) + 1].run != piece.run;
                if (runEnds) {
                    const ObjLineRun& run = m_uv.m_texLineRuns.GetData()[piece.run];
                    // Lines rewritten in place keep their structure: only the sum tells.
                    if (lines != run.lines || sum != run.sum)
                        UvChanged();
                    lines = 0;
                    sum = 0;
                }
                Walked(m_walked);
                if (m_stopped)
                    stopped.store(true, std::memory_order_relaxed);
            });
    }

    // The texture references of a batch of faces, gathered in loops of their own: partners
    // come in another order, and only in such a plain loop can the processor have many of
    // those scattered loads in flight at once.
    // No further than the faces whose matches are in: those below m_faceLimit.
    void GatherBatch(int32_t first)
    {
        constexpr int32_t kBatch = 4096;
        assert(first < m_faceLimit);
        m_batchEnd = std::min({ m_faceLimit, first + kBatch, m_sculpt.FaceCount() });
        m_batchCornerBase = m_sculpt.FirstCorner(first);
        const PolyFaceMatch* matches = m_match.m_faces.GetData();
        m_batchUvCorner.SetSize(m_batchEnd - first);
        int32_t* uvCorner = m_batchUvCorner.GetData();
        // Even so, each partner's corners are asked for some faces ahead: the loads took
        // nearly half of the writer's time.
        constexpr int32_t kAhead = 16;
        const int32_t* uvFaceStarts = m_uv.m_faceStarts.GetData();
        for (int32_t f = first; f < m_batchEnd; ++f) {
            if (f + kAhead < m_batchEnd && matches[f + kAhead].pairing >= 0)
                Prefetch(uvFaceStarts + matches[f + kAhead].uvFace);
            uvCorner[f - first] = matches[f].pairing >= 0 ? uvFaceStarts[matches[f].uvFace] : -1;
        }
        m_batchTex.SetSize(m_sculpt.FirstCorner(m_batchEnd) - m_batchCornerBase);
        int32_t* out = m_batchTex.GetData();
        const int32_t* tex = m_uv.m_cornerTex.GetData();
        for (int32_t f = first; f < m_batchEnd; ++f) {
            if (f + kAhead < m_batchEnd && uvCorner[f + kAhead - first] >= 0)
                Prefetch(tex + uvCorner[f + kAhead - first]);
            const int32_t n = m_sculpt.CornerCount(f);
            int32_t* faceOut = out + (m_sculpt.FirstCorner(f) - m_batchCornerBase);
            if (uvCorner[f - first] < 0) {
                if (matches[f].pairing == kPairingSplit)
                    std::copy_n(m_match.m_splitTex.GetData() + m_sculpt.FirstCorner(f), n, faceOut);
                continue;
            }
            const int32_t* faceTex = tex + uvCorner[f - first];
            for (int32_t c = 0; c < n; ++c)
                faceOut[c] = faceTex[PairedCorner(matches[f].pairing, c, n)];
        }
    }

    static char* PutIndex(char* out, int32_t zeroBased) { return FormatInt(zeroBased + 1, out); }

    // A vertex reference the file already wrote as the positive index without leading
    // zeros is copied instead of printed again (printing was a tenth of the writer's
    // instructions): eight bytes at once, of which its digits are kept. `ref` is the
    // reference as read from `token`, `zeroBased` what it resolved to.
    static char* PutVertex(
        char* out, int32_t zeroBased, int64_t ref, const char* token, const char* end)
    {
        if (kDigitRunsByWord && ref > 0 && end - token >= 8 && *token != '0') {
            const uint64_t bytes = DigitRunBytes(token);
            const int digits = LeadingDigits(bytes);
            if (digits < 8) {
                std::memcpy(out, &bytes, 8);
                return out + digits;
            }
        }
        return PutIndex(out, zeroBased);
    }

    // "l" and each point's vertex as a positive index, the line's own line end after them.
    void WritePolyline(const char* p, const char* end, const ObjLine& line)
    {
        // Per point a blank and an index of at most 10 digits.
        const auto room = 1 + 11 * static_cast<int32_t>(CountObjTokens(p, end));
        if (m_face.GetCount() < room)
            m_face.SetSize(room);
        char* out = m_face.GetData();
        *out++ = 'l';
        for (p = SkipObjBlanks(p, end); p < end; p = SkipObjBlanks(p, end)) {
            ObjCornerRef ref {};
            bool zero = false;
            p = ScanObjCorner(p, end, ref, zero);
            if (p == nullptr)
                Changed();
            const int32_t vertex
                = ResolveObjIndex(ref.vertex, m_positions, m_sculpt.m_positions.GetCount());
            if (vertex < 0)
                Changed();
            *out++ = ' ';
            out = PutIndex(out, vertex);
        }
        m_out.Append(m_face.GetData(), static_cast<std::size_t>(out - m_face.GetData()));
        m_out.Append(line.contentEnd, static_cast<std::size_t>(line.next - line.contentEnd));
    }

    void WriteFace(const char* p, const char* end, const ObjLine& line)
    {
        if (m_faces >= m_sculpt.FaceCount())
            Changed();
        const int32_t face = m_faces++;
        if (face >= m_batchEnd)
            GatherBatch(face);
        const int32_t n = m_sculpt.CornerCount(face);
        const int32_t* vertices = m_sculpt.m_cornerVertices.GetData() + m_sculpt.FirstCorner(face);
        const PolyFaceMatch match = m_match.m_faces.GetData()[face];
        const int32_t* tex = TakesUvs(match)
            ? m_batchTex.GetData() + (m_sculpt.FirstCorner(face) - m_batchCornerBase)
            : nullptr;
        // "f", then per corner a blank and three indices of at most 11 characters and two
        // slashes. Only grown: the bytes are written before they are read, so a face of
        // another size must not zero the buffer again.
        if (m_face.GetCount() < 1 + 36 * n)
            m_face.SetSize(1 + 36 * n);
        char* out = m_face.GetData();
        *out++ = 'f';
        int32_t corner = 0;
        for (p = SkipObjBlanks(p, end); p < end; p = SkipObjBlanks(p, end)) {
            ObjCornerRef ref {};
            bool zero = false;
            const char* token = p;
            p = ScanObjCorner(p, end, ref, zero);
            if (p == nullptr || corner == n)
                Changed();
            const int32_t vertex
                = ResolveObjIndex(ref.vertex, m_positions, m_sculpt.m_positions.GetCount());
            if (vertex != vertices[corner])
                Changed();
            *out++ = ' ';
            out = PutVertex(out, vertex, ref.vertex, token, end);
            if (tex != nullptr) {
                *out++ = '/';
                out = PutIndex(out, tex[corner]);
            }
            if (ref.normal != 0) {
                const int32_t normal
                    = ResolveObjIndex(ref.normal, m_normals, m_sculpt.m_normalCount);
                if (normal < 0)
                    Changed();
                *out++ = '/';
                if (tex == nullptr)
                    *out++ = '/';
                out = PutIndex(out, normal);
            }
            ++corner;
        }
        if (corner != n)
            Changed();
        m_out.Append(m_face.GetData(), static_cast<std::size_t>(out - m_face.GetData()));
        m_out.Append(line.contentEnd, static_cast<std::size_t>(line.next - line.contentEnd));
    }

    COutput m_out;
    CStageMeter m_meter;
    bool m_begun = false;
    bool m_stopped = false;
    // The share of the sculpt file walked so far.
    double m_walked = 0.0;
    const CFile& m_sculptFile;
    const std::string& m_uvPath;
    CFile m_uvFile;
    const CPolyMesh& m_sculpt;
    const CPolyMesh& m_uv;
    const CPolyMatch& m_match;
    const char* m_lineEnd;
    CArray<char> m_face;
    // Faces below this have their matches in; kHead before the head is written, kNoLimit
    // once all have.
    static constexpr int32_t kHead = -1;
    static constexpr int32_t kNoLimit = std::numeric_limits<int32_t>::max();
    int32_t m_faceLimit = kHead;
    int32_t m_batchEnd = 0;
    int32_t m_batchCornerBase = 0;
    CArray<int32_t> m_batchUvCorner;
    CArray<int32_t> m_batchTex;
    // The walk through the sculpt file: its length, the sum of what was read, the run being
    // walked (null between runs) and where its next line starts.
    uint64_t m_length = 0;
    uint64_t m_sum = 0;
    CObjLineSource m_source;
    const CObjRun* m_run = nullptr;
    std::optional<CObjLineEnds> m_ends;
    char* m_next = nullptr;
    // Start of the lines read but not yet copied, and of the file (in its first run).
    const char* m_copyFrom = nullptr;
    const char* m_fileStart = nullptr;
    // The last line handled, as it stands in the run being walked.
    ObjLine m_lastLine {};
    TexLines m_tex = TexLines::kAhead;
    LastLineEnd m_end = LastLineEnd::kUnknown;
    std::string m_heldLineEnd;
    int32_t m_faces = 0;
    int32_t m_positions = 0;
    int32_t m_normals = 0;
    // Marking the faces that took no UVs: whether asked for, whether the last face written
    // began or went on with a run of them, and the last "g" statement (empty before one).
    bool m_mark = false;
    bool m_inMarkedRun = false;
    std::string m_group;
    // In parts (InParts): the parts in all, the one the UV file's "vt" lines go in, the
    // first not written yet, and the threads that format them. In a part's formatter: its
    // part (-1 in the writer of the whole file), where it keeps the "vt" lines' place, and
    // whether anything comes before its first byte in the output.
    int32_t m_parts = 0;
    int32_t m_texPart = 0;
    int32_t m_nextPart = 0;
    std::unique_ptr<CChunkPool> m_pool;
    // Buffers of parts written already, for the parts still to format: fresh memory is
    // dear (every page faulted in and zeroed), so no more are made than are in flight.
    std::mutex m_spareLock;
    std::vector<std::vector<char>> m_spare;
    int32_t m_part = -1;
    int64_t m_texMark = -1;
    bool m_writtenBefore = false;

public:
    void SetMark(bool on)
    {
        assert(!m_begun);
        m_mark = on;
    }
};

CPreservedObjWriter::CPreservedObjWriter(CFile& out, const CFile& sculptFile,
    const std::string& uvPath, const CPolyMesh& sculpt, const CPolyMesh& uv,
    const CPolyMatch& match, const CStageMeter& meter)
    : m_impl(std::make_unique<CImpl>(out, sculptFile, uvPath, sculpt, uv, match, meter))
{
}

CPreservedObjWriter::~CPreservedObjWriter() = default;

void CPreservedObjWriter::MarkUnmatched(bool on)
{
    m_impl->SetMark(on);
}

bool CPreservedObjWriter::WriteHead()
{
    return m_impl->WriteHead();
}

bool CPreservedObjWriter::WriteFacesBelow(int32_t end)
{
    return m_impl->WriteFacesBelow(end);
}

bool CPreservedObjWriter::Finish()
{
    return m_impl->Finish();
}

bool WritePreservedObj(CFile& out, const CFile& sculptFile, const std::string& uvPath,
    const CPolyMesh& sculpt, const CPolyMesh& uv, const CPolyMatch& match, const CStageMeter& meter,
    bool markUnmatched)
{
    CPreservedObjWriter writer(out, sculptFile, uvPath, sculpt, uv, match, meter);
    writer.MarkUnmatched(markUnmatched);
    return writer.WriteHead() && writer.WriteFacesBelow(sculpt.FaceCount()) && writer.Finish();
}

bool CPreservedObjSave::Open(const std::string& sculptPath, const std::string& uvPath,
    const CPolyMesh& sculpt, const CPolyMesh& uv, const CPolyMatch& match,
    const std::string& outPath, const CStageMeter& meter)
{
    assert(!m_writer);
    if (!m_save.Open(outPath))
        return false;
    // The sculpt file is opened only once the output is, and closed before the output takes
    // its place: where files are opened exclusively, the output may be the sculpt itself.
    CFileException::Cause cause = CFileException::generic;
    if (!m_sculptFile.Open(sculptPath, CFile::modeRead, &cause))
        AfxThrowFileException(cause, AfxFullPath(sculptPath));
    m_meter = meter;
    m_writer.emplace(m_save.File(), m_sculptFile, uvPath, sculpt, uv, match, meter);
    return true;
}

bool CPreservedObjSave::Commit()
{
    assert(m_writer);
    m_writer.reset();
    m_sculptFile.Close();
    m_save.Seal();
    // Asked to stop while the disk was waited for: the output is not in place yet.
    if (m_meter.Stopped())
        return false;
    return m_save.Commit();
}

bool SavePreservedObj(const std::string& sculptPath, const std::string& uvPath,
    const CPolyMesh& sculpt, const CPolyMesh& uv, const CPolyMatch& match,
    const std::string& outPath, const CStageMeter& meter, bool markUnmatched)
{
    CPreservedObjSave save;
    if (!save.Open(sculptPath, uvPath, sculpt, uv, match, outPath, meter))
        return false;
    CPreservedObjWriter& writer = save.Writer();
    writer.MarkUnmatched(markUnmatched);
    // Stopped: the save is abandoned, and the file beside the target removed.
    if (!writer.WriteHead() || !writer.WriteFacesBelow(sculpt.FaceCount()) || !writer.Finish())
        return false;
    return save.Commit();
}
