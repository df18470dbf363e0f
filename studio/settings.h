// What the window remembers between sessions, in VeltranoStudio.ini under the user's
// application-data folder: the last folder of each path field and where the window stood.
// A missing or damaged file gives the defaults, never an error.
#pragma once

#include "framework/gui/win32.h"

#include <string>

struct StudioSettings {
    std::string sculptFolder;
    std::string uvFolder;
    std::string outputFolder;
    // The window's restored rectangle (screen coordinates) and whether it was maximised;
    // only when `hasPlacement`.
    bool hasPlacement = false;
    RECT normal {};
    bool maximized = false;
};

// The settings kept; a placement only when it is a plausible rectangle on a monitor.
StudioSettings LoadStudioSettings();
// False when they could not be kept (never raises, nothing is shown).
bool SaveStudioSettings(const StudioSettings& settings);
