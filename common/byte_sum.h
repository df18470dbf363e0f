// A checksum of a file's bytes that any stretch of it adds to on its own: the file's bytes
// taken as 8-byte words at their places in the file, each multiplied by a weight drawn from
// its place, summed modulo 2^64. Because a word split between two stretches contributes its
// two halves separately and their sum is the word's own contribution, the sum of a range is
// the same however it was read (blocks of any size, lines one by one, parts in any order),
// so a reader can sum what it reads in its own pass and a later pass over the same bytes,
// read in other pieces, can tell whether they are still the same. It is not proof against
// a file made to collide; it catches an edit: any one changed byte changes the sum (each
// weight is odd), and so does nearly any set of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The contribution of the `size` bytes at `p`, which stand at byte `offset` of the file.
inline uint64_t ByteSum(uint64_t offset, const char* p, std::size_t size)
{
    constexpr uint64_t kStep = 0x9E3779B97F4A7C15ull;
    uint64_t word = offset >> 3;
    uint64_t place = word * kStep;
    const auto weight = [](uint64_t at) { return (at ^ (at >> 29)) | 1u; };
    uint64_t sum = 0;
    const auto lead = static_cast<std::size_t>(offset & 7u);
    if (lead != 0 && size > 0) {
        // The first word's bytes before `offset` belong to another stretch: zero here.
        const std::size_t take = size < 8 - lead ? size : 8 - lead;
        unsigned char bytes[8] = {};
        std::memcpy(bytes + lead, p, take);
        uint64_t w = 0;
        std::memcpy(&w, bytes, 8);
        sum += w * weight(place);
        place += kStep;
        p += take;
        size -= take;
    }
    for (; size >= 8; size -= 8, p += 8) {
        uint64_t w = 0;
        std::memcpy(&w, p, 8);
        sum += w * weight(place);
        place += kStep;
    }
    if (size > 0) {
        unsigned char bytes[8] = {};
        std::memcpy(bytes, p, size);
        uint64_t w = 0;
        std::memcpy(&w, bytes, 8);
        sum += w * weight(place);
    }
    return sum;
}
