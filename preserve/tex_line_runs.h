// Where the "vt" lines of a file stand, gathered into runs of consecutive lines as the
// reader's parts find them, and joined into one list in file order once all are parsed
// (CPolyMesh::m_texLineRuns): the writer copies those lines again from the file.
#pragma once

#include "preserve/mesh.h"

#include <cassert>
#include <cstdint>
#include <limits>

// Whether `run` goes on where the last of `runs` ends, into which it is then taken.
inline bool ExtendsLastRun(CArray<ObjLineRun>& runs, const ObjLineRun& run)
{
    const int32_t count = runs.GetCount();
    if (count == 0 || runs.GetData()[count - 1].end != run.begin)
        return false;
    ObjLineRun& last = runs.GetData()[count - 1];
    last.end = run.end;
    last.lines += run.lines;
    last.sum += run.sum;
    return true;
}

// The runs one part found, in file order.
class CTexLineRuns {
public:
    // One more line, [begin, end) in bytes from the file's start, after every line added
    // before. Below 4 GiB: the reader takes no longer file.
    void Add(uint64_t begin, uint64_t end)
    {
        assert(begin < end && end <= std::numeric_limits<uint32_t>::max());
        const ObjLineRun line { static_cast<uint32_t>(begin), static_cast<uint32_t>(end), 1 };
        // A file may hold as many runs as lines.
        if (!ExtendsLastRun(m_runs, line))
            m_runs.AddDoubling(line);
    }
    // The ByteSum of lines added to the last run (any of them, in any pieces: the sums of
    // all its lines add up to the run's).
    void AddSum(uint64_t sum)
    {
        assert(!m_runs.IsEmpty());
        m_runs.GetData()[m_runs.GetCount() - 1].sum += sum;
    }

    const CArray<ObjLineRun>& Runs() const { return m_runs; }
    void Release() { m_runs.RemoveAll(); }

private:
    CArray<ObjLineRun> m_runs;
};

// Replaces `into` with the runs of `parts[0, count)` in order, a run cut by a part's end
// joined again; each part's runs are released once copied.
void JoinTexLineRuns(CTexLineRuns* parts, std::size_t count, CArray<ObjLineRun>& into);
