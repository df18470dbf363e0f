#include "preserve/reader.h"

#include "common/line_blocks.h"
#include "framework/chunk_pool.h"
#include "framework/file.h"
#include "framework/thread_count.h"
#include "preserve/line_source.h"
#include "preserve/part_counts.h"
#include "preserve/part_parses.h"
#include "preserve/read_errors.h"
#include "preserve/statement.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// A part is at least this many blocks long: long enough that taking one is rare, short
// enough that the threads of a machine with many cores finish theirs close together (a
// 100 MB file is some hundred parts).
constexpr uint64_t kPartBlocks = 4;

int32_t CheckedCount(uint64_t count)
{
    // Beyond the 32-bit counts of the arrays: no machine this runs on could hold it anyway.
    if (count > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        AfxThrowMemoryException();
    return static_cast<int32_t>(count);
}

} // namespace

// The count on the thread that loads; then the parts on every thread that joins in.
struct CPolyObjLoad::State {
    State(CPolyMesh& target, const PolyReadOptions& options)
        : mesh(target)
        , keepTexture(options.keepTexture)
        , sumFile(options.sumFile)
        , meter(options.meter)
        , threads(options.threads > 0 ? options.threads : ThreadCount())
    {
    }

    CPolyMesh& mesh;
    bool keepTexture;
    bool sumFile;
    CStageMeter meter;
    int threads;
    // The threads of the load under way, the caller's among them.
    CChunkPool* pool = nullptr;
    std::vector<uint64_t> starts;
    CFile file;
    PolyStreamRead read;
    uint32_t size = 0;
    uint32_t blockSize = CLineBlocks::kDefaultBlockSize;
    // Set when the load ends before any part is parsed.
    bool ended = false;
    PolyRead result = PolyRead::kCannotOpen;
    PolyReadError error;
    // Set before `counted` is; Help reads it only after.
    std::unique_ptr<CPartParses> parses;
    std::atomic<bool> counted { false };
    // Threads parsing parts. The last to find nothing left closes the file, which
    // elsewhere no other opener may hold meanwhile (the other input may be the same file).
    std::mutex helpers;
    std::condition_variable idle;
    int busy = 0;

    void End(PolyRead outcome, PolyReadError why = {})
    {
        ended = true;
        result = outcome;
        error = std::move(why);
    }

    // Counts and parses on a pool of the load's own, which is gone once the parts are.
    // No more threads than parts: a small file is read on the caller alone.
    void Run()
    {
        mesh.Clear();
        starts = CutParts(read, size, kPartBlocks * blockSize);
        const auto parts = static_cast<int>(std::min<std::size_t>(starts.size(), 1 << 20));
        CChunkPool own(std::min(threads, parts));
        pool = &own;
        try {
            Load();
        } catch (...) {
            pool = nullptr;
            throw;
        }
        pool = nullptr;
        if (!ended)
            own.Run(own.Threads(), [this](int) { Help(); });
    }

    void Load()
    {
        mesh.Clear();
        try {
            if (const char* encoding = WideEncoding()) {
                End(PolyRead::kBadInput, { 0, read_errors::WideText(encoding) });
                return;
            }
            if (std::string keyword; SecondMarkHidesStatement(keyword)) {
                End(PolyRead::kBadInput, { 1, read_errors::SecondMark(keyword) });
                return;
            }
            FileCount count;
            switch (CountParts(*pool, read, size, blockSize, starts, sumFile, meter, count)) {
            case CountEnd::kCounted:
                break;
            case CountEnd::kStopped:
                End(PolyRead::kStopped);
                return;
            case CountEnd::kShort:
                End(PolyRead::kBadInput, { 0, read_errors::NotReadWhole() });
                return;
            }
            mesh.m_firstLineEnd = count.firstLineEnd;
            mesh.m_unterminated = count.unterminated;
            mesh.m_fileLength = size;
            mesh.m_fileSum = count.sum;
            Allocate(count.totals);
            mesh.m_partStarts.SetSizeForOverwrite(static_cast<int32_t>(count.parts.size() + 1));
            std::copy(count.parts.begin(), count.parts.end(), mesh.m_partStarts.GetData());
            mesh.m_partStarts.GetData()[count.parts.size()] = { size, count.totals };
            parses = std::make_unique<CPartParses>(mesh, keepTexture, meter, read, size, blockSize,
                count.totals, std::move(count.parts));
        } catch (...) {
            mesh.Clear();
            throw;
        }
        counted.store(true, std::memory_order_release);
    }

    // A second UTF-8 byte-order mark (a file saved as UTF-8 with a mark twice over) is
    // taken as part of the first line, which then is no statement: an OBJ statement there
    // would be lost without a word, and show only as an error at a later line. A comment
    // or a blank line after it loses nothing and is kept as it stands.
    bool SecondMarkHidesStatement(std::string& keyword)
    {
        constexpr char kMarks[] = "\xEF\xBB\xBF\xEF\xBB\xBF";
        constexpr uint32_t kMarksSize = sizeof kMarks - 1;
        // Enough for the keyword and the blank after it.
        char head[kMarksSize + 4];
        const uint32_t got = read(0, head, size < sizeof head ? size : sizeof head);
        if (got < kMarksSize || std::memcmp(head, kMarks, kMarksSize) != 0)
            return false;
        const char* rest = nullptr;
        const char* end = head + got;
        const char* word = head + kMarksSize;
        if (ClassifyObjStatementSlow(word, end, &rest) == ObjKeyword::kOther
            || (rest == end && got == sizeof head))
            return false;
        keyword.assign(word, rest);
        return true;
    }

    const char* WideEncoding()
    {
        char head[4];
        const uint32_t got = read(0, head, size < 4 ? size : 4);
        return WideTextEncoding(head, head + got);
    }

    void Allocate(const StatementCounts& totals)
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
        mesh.m_normalCount = static_cast<int32_t>(totals.normals);
    }

    void Help() noexcept
    {
        if (!counted.load(std::memory_order_acquire))
            return;
        {
            const std::lock_guard<std::mutex> lock(helpers);
            ++busy;
        }
        parses->Take();
        const std::lock_guard<std::mutex> lock(helpers);
        if (--busy == 0) {
            file.Abort();
            idle.notify_all();
        }
    }

    PolyRead Result(PolyReadError& why)
    {
        {
            std::unique_lock<std::mutex> lock(helpers);
            idle.wait(lock, [&] { return busy == 0; });
        }
        if (ended) {
            why = error;
            return result;
        }
        try {
            const PolyRead outcome = CombinePartOutcomes(parses->Outcomes(), why);
            if (outcome != PolyRead::kRead) {
                mesh.Clear();
                return outcome;
            }
            parses->JoinTexLines();
            return outcome;
        } catch (...) {
            mesh.Clear();
            throw;
        }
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
        state.End(PolyRead::kCannotOpen);
        return;
    }
    const uint64_t length = state.file.GetLength();
    if (length > kMaxFileLength) {
        state.file.Abort();
        state.End(PolyRead::kBadInput, { 0, read_errors::TooLong() });
        return;
    }
    state.size = static_cast<uint32_t>(length);
    state.read = [&file = state.file](uint64_t offset, char* to, uint32_t count) {
        return file.ReadAt(to, count, offset);
    };
    try {
        state.Run();
    } catch (...) {
        state.file.Abort();
        throw;
    }
    if (state.ended)
        state.file.Abort();
}

void CPolyObjLoad::LoadStream(uint32_t size, const PolyStreamRead& read, uint32_t blockSize)
{
    State& state = *m_state;
    state.size = size;
    state.read = read;
    state.blockSize = blockSize < 1 ? 1 : blockSize;
    state.Run();
}

void CPolyObjLoad::Help() noexcept
{
    m_state->Help();
}

PolyRead CPolyObjLoad::Result(PolyReadError& error)
{
    return m_state->Result(error);
}

PolyRead ReadPolyObjFile(
    const std::string& path, CPolyMesh& mesh, const PolyReadOptions& options, PolyReadError& error)
{
    CPolyObjLoad load(mesh, options);
    load.LoadFile(path);
    return load.Result(error);
}
