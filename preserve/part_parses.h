// The keep-everything reader's second pass, driven on as many threads as join in: each
// takes the next part nobody has taken and parses it, until none is left or a part has
// ended the read. A part under way then is still parsed to its end, so that the failure
// reported is the first in the file.
#pragma once

#include "common/progress_relay.h"
#include "preserve/line_source.h"
#include "preserve/mesh.h"
#include "preserve/part_outcome.h"
#include "preserve/poly_read.h"
#include "preserve/statement_counts.h"
#include "preserve/tex_line_runs.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// How far a read of `size` bytes has got after `counted` bytes of the count and `parsed`
// of the parse: the count is the first fifth of the way.
inline double PolyReadFraction(uint64_t counted, uint64_t parsed, uint32_t size)
{
    return static_cast<double>(counted + 4 * parsed) / (5.0 * static_cast<double>(size));
}

class CPartParses {
public:
    // The parts of `parts` (at least one) of a stream of `size` bytes, into `mesh`, whose
    // arrays are allocated for `totals`. `read` must allow calls from several threads at
    // once; every reference must outlive the parses.
    CPartParses(CPolyMesh& mesh, bool keepTexture, const CStageMeter& meter,
        const PolyStreamRead& read, uint32_t size, uint32_t blockSize,
        const StatementCounts& totals, std::vector<PartStart> parts);

    // Parses parts until none is left to take; what a part raises is kept in its outcome.
    void Take() noexcept;

    // Once every thread has returned from Take: each part's outcome, in file order.
    const std::vector<PartOutcome>& Outcomes() const { return m_outcomes; }
    // Once every thread has returned from Take, all parts parsed: the "vt" lines' runs
    // into the mesh.
    void JoinTexLines() { JoinTexLineRuns(m_texLines.get(), m_parts.size(), m_mesh.m_texLineRuns); }

private:
    void Parse(std::size_t part, CObjLineSource& lines, PartOutcome& outcome);

    CPolyMesh& m_mesh;
    bool m_keepTexture;
    const CStageMeter& m_meter;
    const PolyStreamRead& m_read;
    uint32_t m_size;
    uint32_t m_blockSize;
    StatementCounts m_totals;
    std::vector<PartStart> m_parts;
    std::vector<PartOutcome> m_outcomes;
    std::unique_ptr<CTexLineRuns[]> m_texLines;
    std::atomic<int32_t> m_nextPart { 0 };
    // A part ended the read: those after it need not be parsed.
    std::atomic<bool> m_stop { false };
    // Bytes the parts have parsed so far, for the meter.
    std::atomic<uint64_t> m_parsedBytes { 0 };
};
