#include "framework/save_problem.h"

#include <windows.h>

SaveProblem AfxSaveProblemOf(int systemError)
{
    switch (static_cast<DWORD>(systemError)) {
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_DIRECTORY:
        return SaveProblem::kFolderMissing;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED:
        return SaveProblem::kAccessDenied;
    // A program that holds the file open without sharing it for writing or deleting.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return SaveProblem::kInUse;
    default:
        return SaveProblem::kOther;
    }
}
