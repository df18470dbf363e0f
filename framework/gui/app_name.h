// The program title, as the framework's own message boxes are captioned. It sits below the
// application object so that the failure report, which the application's entry point
// runs, reaches it without reaching back into the application.
#pragma once

#include <string>

// The running application's name, or "" while there is none. Never allocates, so that a
// report of running out of memory can still be captioned.
const char* AfxGetAppName();

// For the application object: the name it holds from now on, or nullptr when it goes.
void AfxSetAppName(const std::string* name);
