// A checksum of a file's bytes that any stretch of it adds to on its own: the file's bytes
// taken as 8-byte words at their places in the file, word j multiplied by the odd weight
// (2j + 1) K, summed modulo 2^64. Because a word split between two stretches contributes its
// two halves separately and their sum is the word's own contribution, the sum of a range is
// the same however it was read (blocks of any size, lines one by one, parts in any order),
// so a reader can sum what it reads in its own pass and a later pass over the same bytes,
// read in other pieces, can tell whether they are still the same. It is not proof against
// a file made to collide; it catches an edit: any one changed word changes the sum (each
// weight is odd, so a change times it is never zero), and so does nearly any set of them.
// A plain multiply-add per word, in four independent sums: a pass costs a small part of
// what reading the bytes costs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The contribution of the `size` bytes at `p`, which stand at byte `offset` of the file.
inline uint64_t ByteSum(uint64_t offset, const char* p, std::size_t size)
{
    constexpr uint64_t kFactor = 0x9E3779B97F4A7C15ull;
    constexpr uint64_t kStep = 2 * kFactor;
    // The weight of word `offset / 8`, then of each next one.
    uint64_t weight = ((offset >> 3) * 2 + 1) * kFactor;
    uint64_t sum = 0;
    // A word only partly in the stretch: the bytes that are not are zero here.
    const auto partWord = [&](std::size_t at, std::size_t take) {
        unsigned char bytes[8] = {};
        std::memcpy(bytes + at, p, take);
        uint64_t w = 0;
        std::memcpy(&w, bytes, 8);
        sum += w * weight;
        weight += kStep;
        p += take;
        size -= take;
    };
    const auto lead = static_cast<std::size_t>(offset & 7u);
    if (lead != 0 && size > 0)
        partWord(lead, size < 8 - lead ? size : 8 - lead);
    uint64_t s1 = 0;
    uint64_t s2 = 0;
    uint64_t s3 = 0;
    for (; size >= 32; size -= 32, p += 32) {
        uint64_t w[4];
        std::memcpy(w, p, 32);
        sum += w[0] * weight;
        s1 += w[1] * (weight + kStep);
        s2 += w[2] * (weight + 2 * kStep);
        s3 += w[3] * (weight + 3 * kStep);
        weight += 4 * kStep;
    }
    for (; size >= 8; size -= 8, p += 8) {
        uint64_t w = 0;
        std::memcpy(&w, p, 8);
        sum += w * weight;
        weight += kStep;
    }
    if (size > 0)
        partWord(0, size);
    return sum + s1 + s2 + s3;
}
