// The floor of a conversion, as a whole process: reading both inputs, each on a thread of
// its own through one reused block, and then writing as many bytes as the output has and
// syncing them, through the save piece and the block writer as the program writes them,
// from one reused block. No parsing, no matching, no formatting: what no conversion can
// go below on this machine.
//
//   veltrano-floor SCULPT.obj UV.obj OUT.obj BYTES
#include "common/block_writer.h"
#include "common/line_blocks.h"
#include "framework/file.h"
#include "framework/memory.h"
#include "framework/save_file.h"
#include "framework/side_task.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads the whole file through one block; its byte count.
uint64_t ReadThrough(const char* path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead))
        return 0;
    std::vector<char> block(CLineBlocks::kDefaultBlockSize);
    uint64_t total = 0;
    for (;;) {
        const uint32_t got = file.Read(block.data(), static_cast<uint32_t>(block.size()));
        total += got;
        if (got < block.size())
            return total;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fputs("usage: veltrano-floor SCULPT.obj UV.obj OUT.obj BYTES\n", stderr);
        return 2;
    }
    uint64_t uvBytes = 0;
    uint64_t sculptBytes = 0;
    {
        CSideTask uv([&] { uvBytes = ReadThrough(argv[2]); });
        sculptBytes = ReadThrough(argv[1]);
    }
    if (sculptBytes == 0 || uvBytes == 0) {
        std::fputs("cannot read the inputs\n", stderr);
        return 1;
    }
    const uint64_t bytes = std::strtoull(argv[4], nullptr, 10);
    std::vector<char> block(std::size_t { 1 } << 20, 'v');
    CSaveFile save;
    if (!save.Open(argv[3])) {
        std::fputs("cannot create the output\n", stderr);
        return 1;
    }
    {
        CBlockWriter out(save.File());
        for (uint64_t left = bytes; left > 0;) {
            const std::size_t part
                = left < block.size() ? static_cast<std::size_t>(left) : block.size();
            out.WriteThrough(block.data(), part);
            left -= part;
        }
        out.Drain();
    }
    if (!save.Commit()) {
        std::fputs("cannot put the output in place\n", stderr);
        return 1;
    }
    std::printf("%llu bytes read, %llu written\n",
        static_cast<unsigned long long>(sculptBytes + uvBytes),
        static_cast<unsigned long long>(bytes));
    return 0;
}
