// The files one run reads and writes, checked before anything is written, so that no
// output takes the place of an input it was not meant to replace, nor of another output.
// Both front ends ask here.
#pragma once

#include <string>

struct RunFile {
    enum Use {
        // Read.
        kInput,
        // Written, and never one of the files read.
        kOutput,
        // Written, and may be one of the files read, which it then replaces once written
        // (the merged output over its own sculpt); not where it is written in place (a
        // stream handed over open on that file), which would change it while it is read.
        kOutputOverInput,
    };
    // Empty: not part of this run.
    std::string path;
    Use use = kInput;
};

// Two of a run's files that must not be one file but are: indices into the list, `first`
// before `second`; both -1 when there are none.
struct RunFileClash {
    int first = -1;
    int second = -1;

    explicit operator bool() const { return first >= 0; }
};

// The first clash in list order: two written files that are one file, or a `kOutput` that
// is one of the inputs. Files are compared by identity (AfxSameFile),
// not by spelling.
RunFileClash AfxFindRunFileClash(const RunFile* files, int count);
