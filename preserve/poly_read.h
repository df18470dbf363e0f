// What a keep-everything read ends with and what it reads from: shared by the reader and
// the pieces of its second pass, which the reader drives.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

enum class PolyRead {
    kRead,
    kCannotOpen,
    kBadInput,
    // The options' meter asked to stop.
    kStopped,
};

// What is wrong and where: the 1-based line (of the first physical line of a continued
// one), or 0 for the file as a whole.
struct PolyReadError {
    uint64_t line = 0;
    std::string message;
};

// A stream of bytes: read(offset, to, count) delivers up to `count` bytes from byte
// `offset` on.
using PolyStreamRead = std::function<uint32_t(uint64_t offset, char* to, uint32_t count)>;
