#include "preserve/tex_line_runs.h"

#include "framework/exceptions.h"

#include <cassert>
#include <limits>

namespace {

// Whether `run` goes on where the last of `runs` ends, into which it is then taken.
bool Extends(CArray<ObjLineRun>& runs, const ObjLineRun& run)
{
    const int32_t count = runs.GetCount();
    if (count == 0 || runs.GetData()[count - 1].end != run.begin)
        return false;
    ObjLineRun& last = runs.GetData()[count - 1];
    last.end = run.end;
    last.lines += run.lines;
    return true;
}

} // namespace

void CTexLineRuns::Add(uint64_t begin, uint64_t end)
{
    assert(begin < end && end <= std::numeric_limits<uint32_t>::max());
    const ObjLineRun line { static_cast<uint32_t>(begin), static_cast<uint32_t>(end), 1 };
    // A file may hold as many runs as lines.
    if (!Extends(m_runs, line))
        m_runs.AddDoubling(line);
}

void JoinTexLineRuns(CTexLineRuns* parts, std::size_t count, CArray<ObjLineRun>& into)
{
    int64_t total = 0;
    for (std::size_t part = 0; part < count; ++part)
        total += parts[part].Runs().GetCount();
    // No more runs than lines, of which an array holds no more than its 32-bit count.
    if (total > std::numeric_limits<int32_t>::max())
        AfxThrowMemoryException();
    into.RemoveAll();
    into.Reserve(static_cast<int32_t>(total));
    for (std::size_t part = 0; part < count; ++part) {
        const CArray<ObjLineRun>& own = parts[part].Runs();
        for (int32_t i = 0; i < own.GetCount(); ++i) {
            if (!Extends(into, own.GetData()[i]))
                into.Add(own.GetData()[i]);
        }
        parts[part].Release();
    }
}
