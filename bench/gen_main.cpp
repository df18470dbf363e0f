// veltrano-gen: the command line of the test-data generator.
//
//   veltrano-gen --quads N [--seed S] [--package] SCULPT.obj UV.obj
#include "bench/gen_obj.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::fputs("usage: veltrano-gen --quads N [--seed S] [--package] SCULPT.obj UV.obj\n"
               "  writes a sculpt OBJ of about N quads (6 n^2, n even) and its UV-source twin;\n"
               "  --package: the twin as other UV packages write it, both with mixed polygons\n",
        stderr);
    return 2;
}

bool ParseNumber(const char* text, uint64_t& value)
{
    if (*text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(text, &end, 10);
    return *end == '\0' && errno == 0;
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
            if (!ParseNumber(argv[++i], arg == "--quads" ? quads : seed))
                return Usage();
        } else if (arg == "--package") {
            options.package = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Usage();
        } else {
            paths.push_back(argv[i]);
        }
    }
    if (paths.size() != 2 || quads < 1 || quads > 64000000)
        return Usage();
    return GenerateObjPair(quads, seed, paths[0], paths[1], options) ? 0 : 1;
}
