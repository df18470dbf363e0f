/*
 * Checks the run's files pair by pair and reports the first two that wrongly share one file.
 */
#include "framework/run_files.h"

#include "framework/file_identity.h"

RunFileClash AfxFindRunFileClash(const RunFile* files, int count)
{
    // Pairs are ordered by their later file: a clash of 1 and 2 is reported before one of 0 and 3.
    for (int second = 1; second < count; ++second) {
        for (int first = 0; first < second; ++first) {
            const RunFile& a = files[first];
            const RunFile& b = files[second];
            if (a.path.empty() || b.path.empty()
                || (a.use == RunFile::input && b.use == RunFile::input))
                continue;
            // A file written over an input is refused only where the written one may not.
            const bool overInput = a.use == RunFile::input || b.use == RunFile::input;
            // Two outputOverInput files still clash, since neither is an input.
            const bool allowed = overInput
                && (a.use == RunFile::outputOverInput || b.use == RunFile::outputOverInput);
            if (!allowed && AfxSameFile(a.path, b.path))
                return { first, second };
        }
    }
    return {};
}
