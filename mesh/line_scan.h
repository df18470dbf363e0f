// Byte scanning for the reader's line splitting: 16 bytes at a time where SSE2 is there
// (every x86-64 and our i686 build), a plain loop elsewhere and for the tail.
#pragma once

#include <cstdint>

// First line feed, carriage return or zero byte in [p, end), or end.
const char* FindLineStop(const char* p, const char* end);

struct LineKindCounts {
    uint64_t vertices = 0; // lines starting "v "
    uint64_t texCoords = 0; // lines starting "vt "
    uint64_t faces = 0; // lines starting "f "
};

// Counts the lines of [p, end) (split at line feeds) of at least three bytes by their
// first bytes; carriage returns and zero bytes count as bytes here.
LineKindCounts CountLineKinds(const char* p, const char* end);
