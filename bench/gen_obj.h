// Seeded test data for the reader, the matcher and the writer: a sculpt OBJ and its
// UV-source twin (see gen_obj.cpp for what they hold).
#pragma once

#include <cstdint>

// The surface: the cube-sphere (ordinary), or one of the worst cases of the face matching
// made from it or beside it (see gen_obj.cpp).
enum class GenShape { kOrdinary, kPole, kOneSpot, kLoose, kLattice, kFlat };

struct GenOptions {
    // The UV file as other packages write it (renumbered, four decimals, "v/vt/vn", a few
    // faces reversed or left out) and triangles and hexagons among the quads of both.
    bool package = false;
    GenShape shape = GenShape::kOrdinary;
    // The UV file with every face cut into triangles, as a package that triangulates on
    // export writes it.
    bool triangulated = false;
    // For the lattice: how far apart neighbouring vertices lie, in millionths of a unit.
    int64_t spacing = 1000000;
};

// The shape's name on the command line and in the files' first comment.
const char* GenShapeName(GenShape shape);

// Writes both files for about `quads` quads (1 to 64 million: every count and index of the
// UV source stays inside int32); names the file that failed on stderr (or says that a
// lattice's spacing is too wide for that size).
bool GenerateObjPair(uint64_t quads, uint64_t seed, const char* sculptPath, const char* uvPath,
    const GenOptions& options = {});
