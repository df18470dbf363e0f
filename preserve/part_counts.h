// The keep-everything reader's first pass, on every core: the file cut into parts where
// logical lines start (never inside a continued line, nor between the two bytes of a
// carriage return and line feed), each part counted on its own, and the counts before each
// part summed in file order. Where the cuts fall depends only on the file and the part
// size, never on how many threads count, so neither does anything read after them.
#pragma once

#include "common/progress_relay.h"
#include "framework/chunk_pool.h"
#include "preserve/poly_read.h"
#include "preserve/statement_counts.h"

#include <cstdint>
#include <vector>

// The first offset at or after `from` (> 0) where a line of the stream of `size` bytes
// starts, as a walk of the whole stream from its start would find it; `size` when none
// does before the end (also when the stream comes short).
uint64_t LineStartAtOrAfter(const PolyStreamRead& read, uint32_t size, uint64_t from);

// What the first pass found.
struct FileCount {
    StatementCounts totals;
    // In file order; the first starts at 0, none at the file's end.
    std::vector<PartStart> parts;
    // The ByteSum of the whole stream, when asked for.
    uint64_t sum = 0;
    // Whether the stream has bytes after its last line end.
    bool unterminated = false;
    // How its first line ends (CObjLineSource::FirstLineEnd).
    const char* firstLineEnd = "\n";
};

enum class CountEnd {
    kCounted,
    // The meter asked to stop.
    kStopped,
    // The stream delivered fewer bytes than its size.
    kShort,
};

// Where the parts of the stream of `size` bytes start: at 0, then each at the first line
// start at least `partSize` (> 0) bytes after the one before; none at the end.
std::vector<uint64_t> CutParts(const PolyStreamRead& read, uint32_t size, uint64_t partSize);

// Counts the parts that start at `starts` (as CutParts gives them) on `pool`'s threads
// through blocks of about `blockSize` bytes; `read` must allow calls from several threads
// at once.
// The meter hears how far the count has got (the first fifth of the read) once per block.
// Raises what `read` raises.
CountEnd CountParts(CChunkPool& pool, const PolyStreamRead& read, uint32_t size, uint32_t blockSize,
    const std::vector<uint64_t>& starts, bool sumFile, const CStageMeter& meter, FileCount& out);
