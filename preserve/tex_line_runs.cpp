#include "preserve/tex_line_runs.h"

#include "framework/exceptions.h"

#include <limits>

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
            if (!ExtendsLastRun(into, own.GetData()[i]))
                into.Add(own.GetData()[i]);
        }
        parts[part].Release();
    }
}
