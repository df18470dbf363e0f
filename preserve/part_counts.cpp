#include "preserve/part_counts.h"

#include "common/byte_sum.h"
#include "preserve/line_source.h"
#include "preserve/lines.h"
#include "preserve/part_parses.h"
#include "preserve/poly_counter.h"

#include <atomic>
#include <cassert>
#include <cstring>
#include <limits>

namespace {

// Bytes read at a time while looking for a line start: a few lines.
constexpr uint32_t kLookStep = 4096;

StatementCounts& operator+=(StatementCounts& to, const StatementCounts& add)
{
    to.positions += add.positions;
    to.texCoords += add.texCoords;
    to.normals += add.normals;
    to.faces += add.faces;
    to.corners += add.corners;
    to.lines += add.lines;
    return to;
}

// One part's count.
struct PartCount {
    StatementCounts counts;
    uint64_t sum = 0;
    bool whole = true;
    bool unterminated = false;
};

} // namespace

uint64_t LineStartAtOrAfter(const PolyStreamRead& read, uint32_t size, uint64_t from)
{
    assert(from > 0);
    if (from >= size)
        return size;
    // Three bytes before a place are enough to tell whether a line ends right before it
    // (the backslash, the carriage return and the line feed of a continuation), and the one
    // after it whether a carriage return is half of a pair: the window slides on, keeping
    // its last three bytes, so that a file of one long line costs no memory.
    constexpr uint32_t kKeep = 3;
    char window[kKeep + kLookStep];
    uint64_t base = from >= kKeep ? from - kKeep : 0;
    auto filled = static_cast<uint32_t>(from - base);
    if (read(base, window, filled) != filled)
        return size;
    uint32_t i = filled;
    for (;;) {
        const uint64_t left = size - (base + filled);
        if (left == 0)
            return size;
        const auto want = static_cast<uint32_t>(left < kLookStep ? left : kLookStep);
        if (read(base + filled, window + filled, want) != want)
            return size;
        filled += want;
        // The last byte waits for the next step, or for the stream's end, where no line
        // starts.
        for (; i < filled; ++i) {
            if (EndsObjLine(window, i, filled))
                return base + i;
        }
        const uint32_t kept = filled < kKeep ? filled : kKeep;
        std::memmove(window, window + filled - kept, kept);
        base += filled - kept;
        i -= filled - kept;
        filled = kept;
    }
}

std::vector<uint64_t> CutParts(const PolyStreamRead& read, uint32_t size, uint64_t partSize)
{
    assert(partSize > 0);
    std::vector<uint64_t> starts { 0 };
    for (;;) {
        const uint64_t from = starts.back() + partSize;
        if (from >= size)
            break;
        const uint64_t cut = LineStartAtOrAfter(read, size, from);
        if (cut >= size)
            break;
        starts.push_back(cut);
    }
    return starts;
}

CountEnd CountParts(CChunkPool& pool, const PolyStreamRead& read, uint32_t size, uint32_t blockSize,
    const std::vector<uint64_t>& starts, bool sumFile, const CStageMeter& meter, FileCount& out)
{
    assert(!starts.empty() && starts.front() == 0);
    const std::size_t partCount = starts.size();
    std::vector<PartCount> counts(partCount);
    std::atomic<std::size_t> nextPart { 0 };
    std::atomic<uint64_t> counted { 0 };
    std::atomic<bool> stopped { false };
    const char* firstLineEnd = "\n";
    pool.Run(pool.Threads(), [&](int) {
        // One buffer for every part this thread counts.
        CObjLineSource lines(blockSize);
        for (;;) {
            if (stopped.load(std::memory_order_relaxed))
                return;
            const std::size_t part = nextPart.fetch_add(1, std::memory_order_relaxed);
            if (part >= partCount)
                return;
            const uint64_t begin = starts[part];
            const uint64_t end = part + 1 < partCount ? starts[part + 1] : size;
            PartCount& mine = counts[part];
            // One part of one file: the counter never cuts it again.
            CPolyCounter counter(std::numeric_limits<uint64_t>::max());
            bool stop = false;
            mine.whole = lines.Walk(
                begin, static_cast<uint32_t>(end - begin),
                [&](uint64_t offset, char* to, uint32_t count) {
                    const uint64_t before = counted.fetch_add(count, std::memory_order_relaxed);
                    stop = stopped.load(std::memory_order_relaxed)
                        || !meter.Report(PolyReadFraction(before, 0, size));
                    if (stop) {
                        stopped.store(true, std::memory_order_relaxed);
                        return 0u;
                    }
                    const uint32_t got = read(offset, to, count);
                    if (sumFile)
                        mine.sum += ByteSum(offset, to, got);
                    return got;
                },
                [&](const CObjRun& run) { counter.Count(run, size); });
            mine.counts = counter.Totals();
            mine.unterminated = counter.Unterminated();
            if (part == 0)
                firstLineEnd = lines.FirstLineEnd();
            if (stop)
                return;
        }
    });
    if (stopped.load())
        return CountEnd::kStopped;
    out = {};
    out.parts.reserve(partCount);
    for (std::size_t part = 0; part < partCount; ++part) {
        if (!counts[part].whole)
            return CountEnd::kShort;
        out.parts.push_back({ starts[part], out.totals });
        out.totals += counts[part].counts;
        out.sum += counts[part].sum;
    }
    out.unterminated = counts.back().unterminated;
    out.firstLineEnd = firstLineEnd;
    return CountEnd::kCounted;
}
