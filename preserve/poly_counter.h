// The keep-everything reader's first pass: how many of every statement the file holds, so
// that every array is allocated once, and where the parts of the second pass start.
#pragma once

#include "preserve/line_source.h"
#include "preserve/statement_counts.h"

#include <vector>

class CPolyCounter {
public:
    // Parts are cut at the first run end at least `partSize` bytes after the last cut.
    explicit CPolyCounter(uint64_t partSize);

    // The next run of the file, whose whole length is `size`.
    void Count(const CObjRun& run, uint64_t size);

    const StatementCounts& Totals() const { return m_counts; }
    // In file order; the first starts at 0, none at the file's end.
    const std::vector<PartStart>& Parts() const { return m_parts; }
    // Whether the file has bytes after its last line end (a last line without one).
    bool Unterminated() const { return m_unterminated; }

private:
    void CountLine(const ObjSourceLine& line);

    uint64_t m_partSize;
    StatementCounts m_counts;
    std::vector<PartStart> m_parts;
    bool m_unterminated = false;
};
