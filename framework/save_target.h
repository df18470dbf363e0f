// What a save finds at its target path, with symbolic links followed as the system
// follows them. Replacing a file by renaming a new one over it is only right for plain
// files: a rename over a link replaces the link, and one over a device node replaces the
// device. So the save asks here first how the target is to be written.
#pragma once

#include <string>

struct SaveTarget {
    enum Kind {
        kMissing, // nothing there (a dangling link counts): create `path`
        kPlainFile, // a regular file at `path`: write beside it and replace it
        kInPlace, // a device, pipe or socket: write straight into it, no file beside
        kUnusable, // a directory, a link loop: no save can go there
    };
    Kind kind = kUnusable;
    // The file a save replaces or creates: the end of the link chain. For `kInPlace`, the
    // path as given, so that the system resolves it once more as any writer would.
    std::string path;
};

SaveTarget AfxFindSaveTarget(const std::string& path);

// Gives `beside`, the new file that is to replace the plain file `target`, the target's
// permission bits and, where allowed, its owner and group (POSIX), or its attributes
// that matter (Windows). Best effort: a file that cannot take them is still saved.
void AfxKeepFileAttributes(const std::string& target, const std::string& beside);
