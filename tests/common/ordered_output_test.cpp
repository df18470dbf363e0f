// Chunks formatted on several threads come out in order, byte for byte as one thread
// writes them, however many threads help, when the slots are few and when the writer
// formats alone; a stop and a failing write end the output at once.
#include "common/ordered_output.h"

#include "framework/chunk_pool.h"
#include "framework/file.h"
#include "framework/side_task.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr std::size_t kChunkBytes = 64;

// Chunk c: its number and a run of letters whose length depends on it, so that chunks in
// the wrong order or twice show.
void FormatChunk(int32_t chunk, CTextChunk& text)
{
    char* p = text.Reserve(kChunkBytes);
    const std::string number = std::to_string(chunk) + ":";
    for (const char c : number)
        *p++ = c;
    for (int32_t n = 0; n < chunk % 7; ++n)
        *p++ = static_cast<char>('a' + n);
    *p++ = '\n';
    text.Commit(p);
}

std::string Expected(int32_t chunks)
{
    std::string bytes;
    char block[kChunkBytes];
    for (int32_t c = 0; c < chunks; ++c) {
        CTextChunk text(block, sizeof block);
        FormatChunk(c, text);
        bytes.append(text.Data(), text.Size());
    }
    return bytes;
}

// Writes `chunks` through an output of `slots` slots with `helpers` threads helping, the
// first `early` chunks released before the helpers start; the file's bytes.
std::string WriteThrough(
    const ScratchDir& dir, int32_t chunks, int slots, int helpers, int32_t early)
{
    const std::string path = dir.File("out.txt");
    {
        CFile file;
        EXPECT_TRUE(file.Open(path, CFile::modeCreate));
        CBlockWriter out(file);
        int32_t seen = 0;
        COrderedOutput output(out, chunks, kChunkBytes, slots, FormatChunk, [&](int32_t chunk) {
            EXPECT_EQ(chunk, seen++);
            return true;
        });
        output.Release(early);
        bool written = false;
        {
            CSideTask writer([&] { written = output.Write(); });
            output.Release(chunks);
            CChunkPool pool(helpers);
            pool.Run(pool.Threads(), [&](int) { output.Help(); });
        }
        EXPECT_TRUE(written);
        EXPECT_EQ(seen, chunks);
        out.Drain();
    }
    return ReadBytes(path);
}

TEST(OrderedOutput, ChunksComeOutInOrderWhoeverFormatsThem)
{
    const struct {
        int32_t chunks;
        int slots;
        int helpers;
        int32_t early;
    } rows[] = {
        { 0, 1, 1, 0 },
        { 1, 1, 1, 1 },
        { 500, 1, 4, 0 },
        { 500, 2, 8, 100 },
        { 500, 16, 3, 500 },
        { 5000, 4, 8, 10 },
    };
    const ScratchDir dir;
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.chunks << " chunks, " << row.slots << " slots, "
                                        << row.helpers << " helpers, " << row.early << " early");
        EXPECT_TRUE(BytesEqual(Expected(row.chunks),
            WriteThrough(dir, row.chunks, row.slots, row.helpers, row.early)));
    }
}

TEST(OrderedOutput, AStopOrAFailedWriteEndsTheOutput)
{
    const ScratchDir dir;
    // The writer says stop after chunk 10: Write returns false, helpers return.
    {
        CFile file;
        ASSERT_TRUE(file.Open(dir.File("stopped.txt"), CFile::modeCreate));
        CBlockWriter out(file);
        COrderedOutput output(
            out, 1000, kChunkBytes, 3, FormatChunk, [](int32_t chunk) { return chunk < 10; });
        output.Release(1000);
        bool written = true;
        {
            CSideTask writer([&] { written = output.Write(); });
            CChunkPool pool(4);
            pool.Run(pool.Threads(), [&](int) { output.Help(); });
        }
        EXPECT_FALSE(written);
    }
    // A stop from outside while chunks are still held back.
    {
        CFile file;
        ASSERT_TRUE(file.Open(dir.File("held.txt"), CFile::modeCreate));
        CBlockWriter out(file);
        COrderedOutput output(out, 100, kChunkBytes, 2, FormatChunk, [](int32_t) { return true; });
        output.Release(20);
        bool written = true;
        CSideTask writer([&] { written = output.Write(); });
        output.Stop();
        writer.Rethrow();
        EXPECT_FALSE(written);
    }
#if !defined(_WIN32)
    // A device that takes nothing: the write's failure is raised by Write.
    {
        CFile file;
        ASSERT_TRUE(file.Open("/dev/full", CFile::modeCreate));
        CBlockWriter out(file);
        COrderedOutput output(
            out, 100, std::size_t { 1 } << 20, 2,
            [](int32_t, CTextChunk& text) {
                char* p = text.Reserve(std::size_t { 1 } << 20);
                std::memset(p, 'x', std::size_t { 1 } << 20);
                text.Commit(p + (std::size_t { 1 } << 20));
            },
            [](int32_t) { return true; });
        output.Release(100);
        EXPECT_THROW(output.Write(), CFileException);
    }
#endif
}

} // namespace
