/*
 * Parses the parts of one file on whatever threads call Take, all working on the same mesh. Each
 * call draws part numbers from a shared counter until none is left or some part has ended the
 * read, and Parse leaves the result in that part's own slot. The atomics are relaxed and order
 * nothing else, so outcomes may be read only after every Take has returned.
 */
#include "preserve/part_parses.h"

#include "preserve/line_source.h"
#include "preserve/poly_parser.h"

#include <cassert>

CPartParses::CPartParses(CPolyMesh& mesh, bool keepTexture, const CStageMeter& meter,
    const PolyStreamRead& read, uint32_t size, uint32_t blockSize, const StatementCounts& totals,
    std::vector<PartStart> parts)
    : m_mesh(mesh)
    , m_keepTexture(keepTexture)
    , m_meter(meter)
    , m_read(read)
    , m_size(size)
    , m_blockSize(blockSize)
    , m_totals(totals)
    , m_parts(std::move(parts))
    , m_outcomes(m_parts.size())
    , m_texLines(std::make_unique<CTexLineRuns[]>(m_parts.size()))
{
    assert(!m_parts.empty() && m_parts.front().offset == 0);
}

void CPartParses::Take() noexcept
{
    const auto count = static_cast<int32_t>(m_parts.size());
    // Its buffers are allocated by the first walk, which is inside the try below.
    CObjLineSource lines(m_blockSize);
    for (;;) {
        if (m_stop.load(std::memory_order_relaxed))
            return;
        // Numbers go out in file order and a part once drawn is always parsed, so every part
        // before a failed one gets its outcome, whatever the timing.
        const int32_t part = m_nextPart.fetch_add(1, std::memory_order_relaxed);
        if (part >= count)
            return;
        PartOutcome& outcome = m_outcomes[static_cast<std::size_t>(part)];
        outcome.state = PartState::kParsed;
        try {
            Parse(static_cast<std::size_t>(part), lines, outcome);
        } catch (...) {
            outcome.state = PartState::kFault;
            outcome.fault = std::current_exception();
        }
        if (outcome.state != PartState::kParsed)
            m_stop.store(true, std::memory_order_relaxed);
    }
}

void CPartParses::Parse(std::size_t part, CObjLineSource& lines, PartOutcome& outcome)
{
    const PartStart& start = m_parts[part];
    const bool last = part + 1 == m_parts.size();
    // A part ends where the next begins: with starts 0 and 1000, part 0 covers bytes 0 to 999.
    const uint64_t end = last ? m_size : m_parts[part + 1].offset;
    const StatementCounts& after = last ? m_totals : m_parts[part + 1].before;
    CPolyParser parser(
        m_mesh, m_keepTexture, m_totals, start.before, after, m_texLines[part], outcome.error);
    bool stopped = false;
    // Asked to stop, the stream delivers nothing more, which ends the walk.
    const bool whole = lines.Walk(
        start.offset, static_cast<uint32_t>(end - start.offset),
        [&](uint64_t offset, char* to, uint32_t count) {
            return stopped ? 0u : m_read(offset, to, count);
        },
        [&](const CObjRun& run) {
            parser.Parse(run);
            const uint64_t bytes = run.EndOffset() - run.Offset();
            // fetch_add returns the sum before this run: 300 bytes done plus a run of 100 reports
            // 400, counting all threads.
            const uint64_t all = m_parsedBytes.fetch_add(bytes, std::memory_order_relaxed) + bytes;
            stopped = !m_meter.Report(PolyReadFraction(m_size, all, m_size));
        });
    // Tested first, since a walk starved by the stop could otherwise pass for a file cut short.
    if (stopped)
        outcome.state = PartState::kStopped;
    else if (!whole || !parser.AsCounted())
        outcome.state = PartState::kCut;
    else if (parser.Failed())
        outcome.state = PartState::kFailed;
}
