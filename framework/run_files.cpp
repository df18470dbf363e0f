#include "framework/run_files.h"

#include "framework/file_identity.h"
#include "framework/save_target.h"

RunFileClash AfxFindRunFileClash(const RunFile* files, int count)
{
    for (int second = 1; second < count; ++second) {
        for (int first = 0; first < second; ++first) {
            const RunFile& a = files[first];
            const RunFile& b = files[second];
            if (a.path.empty() || b.path.empty()
                || (a.use == RunFile::kInput && b.use == RunFile::kInput))
                continue;
            // A file written over an input is refused only where the written one may not.
            const bool overInput = a.use == RunFile::kInput || b.use == RunFile::kInput;
            // Only where it replaces the input once written: written in place (a stream
            // handed over open on that very file), it would change the file being read.
            const RunFile& written = a.use == RunFile::kInput ? b : a;
            const bool allowed = overInput && written.use == RunFile::kOutputOverInput
                && !AfxSavedInPlace(written.path);
            if (!allowed && AfxSameFile(a.path, b.path))
                return { first, second };
        }
    }
    return {};
}
