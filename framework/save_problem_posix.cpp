/*
 * Sorts the errno value of a failed system call into a SaveProblem kind, with kOther for any value
 * not listed.
 */
#include "framework/save_problem.h"

#include <cerrno>

SaveProblem AfxSaveProblemOf(int systemError)
{
    switch (systemError) {
    case ENOENT:
    case ENOTDIR:
        return SaveProblem::kFolderMissing;
    case EACCES:
    case EPERM:
    case EROFS:
        return SaveProblem::kAccessDenied;
    case ETXTBSY:
    case EBUSY:
        return SaveProblem::kInUse;
    default:
        return SaveProblem::kOther;
    }
}
