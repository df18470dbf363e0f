// The module windows and dialogs are made from. It sits below the application object, as
// the program title does, so that windows reach it without reaching back into the
// application that owns them.
#pragma once

#include "framework/gui/win32.h"

// The running application's instance handle (null until it has been given one), or the
// executable's module while there is no application.
HINSTANCE AfxGetInstanceHandle();

// For the application object: where its handle is held from now on, or nullptr when it goes.
void AfxSetInstanceHandle(const HINSTANCE* instance);
