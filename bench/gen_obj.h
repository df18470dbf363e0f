// Seeded test data for the reader, the matcher and the writer: a sculpt OBJ and its
// UV-source twin (see gen_obj.cpp for what they hold).
#pragma once

#include <cstdint>

struct GenOptions {
    // The UV file as other packages write it (renumbered, four decimals, "v/vt/vn", a few
    // faces reversed or left out) and triangles and hexagons among the quads of both.
    bool package = false;
};

// Writes both files for about `quads` quads (1 to 64 million: every count and index of the
// UV source stays inside int32); names the file that failed on stderr.
bool GenerateObjPair(uint64_t quads, uint64_t seed, const char* sculptPath, const char* uvPath,
    const GenOptions& options = {});
