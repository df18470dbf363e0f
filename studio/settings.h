// What the window remembers between sessions, in VeltranoStudio.ini under the user's
// application-data folder: the last folder and the last files of each path field, the
// options, and where the window stood.
// A missing or damaged file gives the defaults, never an error.
#pragma once

#include "framework/gui/win32.h"

#include <string>
#include <vector>

struct StudioSettings {
    std::string sculptFolder;
    std::string uvFolder;
    std::string outputFolder;
    // Each field's last files, newest first, kRecentFiles at most (studio/recent_files.h).
    std::vector<std::string> sculptFiles;
    std::vector<std::string> uvFiles;
    std::vector<std::string> outputFiles;
    // The options as they were left; the tolerance as the field held it, empty for the
    // default.
    bool keepEverything = true;
    bool followMesh = true;
    bool markUnmatched = false;
    std::string tolerance;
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
