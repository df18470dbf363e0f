// What a save finds at its target path, with symbolic links followed as the system
// follows them. Replacing a file by renaming a new one over it is only right for plain
// files: a rename over a link replaces the link, and one over a device node replaces the
// device. So the save asks here first how the target is to be written. A stream this
// process was handed open (/dev/stdout, /dev/fd/N) is written through the descriptor it
// was handed, whatever that is open on: whoever opened it (a shell's `>>file`, or a
// group of commands sharing one `>log`) decides where the bytes go, and a file behind it
// is neither replaced nor reopened at its start.
#pragma once

#include <string>

struct SaveTarget {
    enum Kind {
        kMissing, // nothing there (a dangling link counts): create `path`
        kPlainFile, // a regular file at `path`: write beside it and replace it
        kInPlace, // a device, pipe or socket: write straight into it, no file beside
        kHandedOver, // an open descriptor of this process: write through it where it stands
        kUnusable, // a directory, a link loop: no save can go there
    };
    Kind kind = kUnusable;
    // The file a save replaces or creates: the end of the link chain. For `kInPlace`, the
    // path as given, so that the system resolves it once more as any writer would.
    std::string path;
    // For `kHandedOver`: the descriptor the path names.
    int descriptor = -1;
};

SaveTarget AfxFindSaveTarget(const std::string& path);

// Whether a save at `path` writes into what stands there instead of replacing it (a
// device, a pipe, a handed-over stream): such an output cannot be one of the files read.
inline bool AfxSavedInPlace(const std::string& path)
{
    const SaveTarget::Kind kind = AfxFindSaveTarget(path).kind;
    return kind == SaveTarget::kInPlace || kind == SaveTarget::kHandedOver;
}

// For a `kHandedOver` target: `file` writes through a duplicate of its descriptor, which
// shares the descriptor's position and flags. False, with errno's reason in `pCause`,
// when the descriptor is not open for writing.
class CFile;
bool AfxOpenHandedOver(const SaveTarget& target, CFile& file);

// Whether `folder` ("" for the current one) names an existing folder; false with the
// system's reason (AfxLastSystemError) when it does not.
bool AfxFolderExists(const std::string& folder);

// The last failure of a system call on this thread (errno, or GetLastError on Windows),
// and the system's words for such a failure ("No such file or directory"); empty for 0.
int AfxLastSystemError();
std::string AfxSystemErrorText(int error);

// Gives `beside`, the new file that is to replace the plain file `target`, the target's
// permission bits and, where allowed, its owner and group (POSIX), or its attributes
// that matter (Windows). Best effort: a file that cannot take them is still saved.
void AfxKeepFileAttributes(const std::string& target, const std::string& beside);
