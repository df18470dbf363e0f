/*
 * Names the failed check on stderr first, because abort does not return.
 */
#include "fuzz_input.h"

#include <cstdio>
#include <cstdlib>

void FuzzFail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}
