// veltrano-gen: the command line of the test-data generator.
//
//   veltrano-gen --quads N [--seed S] [--package] [--triangulated] [--shape SHAPE [--spacing D]]
//                SCULPT.obj UV.obj
#include "bench/gen_obj.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Returns the exit status for a bad command line, so main can return the call itself; --help
// prints the same text but exits with 0.
int Usage()
{
    std::fputs("usage: veltrano-gen --quads N [--seed S] [--package] [--triangulated]\n"
               "                    [--shape SHAPE [--spacing D]] SCULPT.obj UV.obj\n"
               "  writes a sculpt OBJ of about N quads (6 n^2, n even) and its UV-source twin;\n"
               "  --package: the twin as other UV packages write it, both with mixed polygons;\n"
               "  --triangulated: the twin with every face cut into a fan of triangles;\n"
               "  --shape: ordinary (default), or a worst case of the face matching:\n"
               "    pole      N quads around one vertex, each written from it\n"
               "    one-spot  the ordinary faces with every vertex on one spot (the origin)\n"
               "    loose     the ordinary model and 10% more vertices at the origin, unused\n"
               "    lattice   the ordinary faces on a cube, vertices D units apart (default 1)\n"
               "    flat      a square grid of at least N quads, every z the same\n",
        stderr);
    return 2;
}

bool ParseNumber(const char* text, uint64_t& value)
{
    // strtoull would also take leading spaces and a sign, and would wrap "-1" to a huge value, so
    // the first character must be a digit.
    if (*text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an old error would
    // otherwise look like a new one.
    errno = 0;
    value = std::strtoull(text, &end, 10);
    return *end == '\0' && errno == 0;
}

// A decimal of at most six places ("0.1024", "2") in whole millionths, above 0.
bool ParseMillionths(const char* text, int64_t& value)
{
    int64_t whole = 0;
    int64_t fraction = 0;
    // -1 until the point is seen, then the number of decimals read.
    int places = -1;
    const char* p = text;
    for (; *p != '\0'; ++p) {
        if (*p == '.' && places < 0) {
            places = 0;
        } else if (*p >= '0' && *p <= '9' && places < 6 && whole < 1000000000) {
            // A second point or a seventh decimal is refused, not rounded away.
            if (places < 0) {
                whole = whole * 10 + (*p - '0');
            } else {
                fraction = fraction * 10 + (*p - '0');
                ++places;
            }
        } else {
            return false;
        }
    }
    // Pads the fraction to six places: "0.1024" has read 1024 with four places, so two more
    // factors of ten make 102400.
    for (int n = places < 0 ? 0 : places; n < 6; ++n)
        fraction *= 10;
    value = whole * 1000000 + fraction;
    // Rejects empty text, and "0" or "." through the zero value; "5." passes as 5000000.
    return p != text && value > 0;
}

bool ParseShape(const std::string& name, GenShape& shape)
{
    // A shape must be listed here to be reachable from the command line; its spelling comes from
    // GenShapeName alone.
    for (GenShape s : { GenShape::kOrdinary, GenShape::kPole, GenShape::kOneSpot, GenShape::kLoose,
             GenShape::kLattice, GenShape::kFlat }) {
        if (name == GenShapeName(s)) {
            shape = s;
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    uint64_t quads = 0;
    uint64_t seed = 1;
    GenOptions options;
    std::vector<const char*> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            Usage();
            return 0;
        }
        if ((arg == "--quads" || arg == "--seed") && i + 1 < argc) {
            // The conditional yields the variable itself, so ParseNumber writes straight into
            // quads or seed.
            if (!ParseNumber(argv[++i], arg == "--quads" ? quads : seed))
                return Usage();
        } else if (arg == "--shape" && i + 1 < argc) {
            if (!ParseShape(argv[++i], options.shape))
                return Usage();
        } else if (arg == "--spacing" && i + 1 < argc) {
            if (!ParseMillionths(argv[++i], options.spacing))
                return Usage();
        } else if (arg == "--package") {
            options.package = true;
        } else if (arg == "--triangulated") {
            options.triangulated = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // Unknown options end here, as does one that needs a value but comes last. A lone "-"
            // counts as a path.
            return Usage();
        } else {
            paths.push_back(argv[i]);
        }
    }
    // quads starts at 0, so leaving out --quads fails here too. The upper bound keeps the cube's 6
    // n^2 + 2 vertices well inside int32.
    if (paths.size() != 2 || quads < 1 || quads > 64000000)
        return Usage();
    return GenerateObjPair(quads, seed, paths[0], paths[1], options) ? 0 : 1;
}
