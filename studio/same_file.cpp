/*
 * Compares the identities of the files themselves, not the spelling of their paths.
 */
#include "studio/same_file.h"

#include "framework/file_identity.h"

bool IsSameFile(const std::string& a, const std::string& b)
{
    FileIdentity first;
    FileIdentity second;
    return AfxFileIdentity(a, first) && AfxFileIdentity(b, second) && first == second;
}
