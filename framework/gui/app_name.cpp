/*
 * Remembers the program title through a borrowed pointer, so the string must outlive its
 * registration.
 */
#include "framework/gui/app_name.h"

namespace {

const std::string* g_appName = nullptr;

} // namespace

const char* AfxGetAppName()
{
    return g_appName != nullptr ? g_appName->c_str() : "";
}

void AfxSetAppName(const std::string* name)
{
    g_appName = name;
}
