// What stood in the way of a save the system refused, told apart so that a front end can
// say what to do about it rather than only repeat the system's words.
#pragma once

#include <cstdint>

enum class SaveProblem : uint8_t {
    // Anything else, or nothing the system told.
    kOther,
    // A folder of the path does not exist (or a file stands where one should).
    kFolderMissing,
    // The system denies writing there: a read-only file or folder, or no rights to it.
    kAccessDenied,
    // Another program has the file open and keeps it from being written or replaced.
    kInUse,
};

// The kind of a system failure number (errno, or GetLastError on Windows) met by a save.
SaveProblem AfxSaveProblemOf(int systemError);
