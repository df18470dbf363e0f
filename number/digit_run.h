// Runs of decimal digits read eight bytes at a time: the digits of face indices and of
// coordinates' decimals are most of the bytes both readers and the writer look at, and
// byte-at-a-time loops over them were a quarter of the reading's instructions. For
// little-endian machines: the bytes are taken in memory order, the first as the lowest.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

inline constexpr bool kDigitRunsByWord = std::endian::native == std::endian::little;

// The eight bytes from p (which must all be readable).
inline uint64_t DigitRunBytes(const char* p)
{
    uint64_t bytes = 0;
    std::memcpy(&bytes, p, 8);
    return bytes;
}

// How many of the eight bytes are digits before the first that is not one: 0 to 8.
inline int LeadingDigits(uint64_t bytes)
{
    // A byte is a digit when its high nibble is 3 and stays 3 with 6 added. A carry out
    // of a byte (only from 0xFA up, never a digit) can only spoil the bytes after the
    // first non-digit, which are not looked at.
    constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0u;
    constexpr uint64_t kThrees = 0x3030303030303030u;
    const uint64_t notDigit
        = ((bytes & kHigh) ^ kThrees) | (((bytes + 0x0606060606060606u) & kHigh) ^ kThrees);
    // No bit set when all eight are digits: 64 / 8.
    return std::countr_zero(notDigit) / 8;
}

// The value of the first `digits` bytes (1 to 8, all digits).
inline uint32_t DigitRunValue(uint64_t bytes, int digits)
{
    // The run moved to the top, zero bytes (read as leading zeros) below it, then the
    // digits are paired, the pairs paired, and the quads joined.
    uint64_t v = (bytes << (64 - 8 * digits)) & 0x0F0F0F0F0F0F0F0Fu;
    v = (v * 2561u) >> 8;
    v = ((v & 0x00FF00FF00FF00FFu) * 6553601u) >> 16;
    return static_cast<uint32_t>(((v & 0x0000FFFF0000FFFFu) * 42949672960001u) >> 32);
}

// Ten to the power of a run's length below 8, for joining the run to digits before it.
inline constexpr uint64_t kDigitRunScale[8]
    = { 1, 10, 100, 1000, 10000, 100000, 1000000, 10000000 };
