/*
 * Loads and saves the last folders and the window's placement through a profile file. Both
 * directions spell out the same section and key names, so a key renamed in one must be renamed in
 * the other. A placement is checked when it is read, and one that fails leaves hasPlacement false.
 */
#include "studio/settings.h"

#include "framework/gui/profile.h"

namespace {

constexpr char kFolders[] = "Folders";
constexpr char kWindow[] = "Window";
// Larger than any screen: a bigger rectangle is damage, not a placement.
constexpr int kMaxSide = 1 << 15;

CProfile StudioProfile()
{
    return CProfile(CProfile::AppDataPath("Veltrano", "VeltranoStudio.ini"));
}

bool Plausible(const RECT& rect)
{
    const long width = static_cast<long>(rect.right) - rect.left;
    const long height = static_cast<long>(rect.bottom) - rect.top;
    // An inverted rectangle shows up as a negative side and is refused with the empty ones.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return false;
    // Somewhere on a monitor there now: a monitor taken away would hide the window.
    return ::MonitorFromRect(&rect, MONITOR_DEFAULTTONULL) != nullptr;
}

} // namespace

StudioSettings LoadStudioSettings()
{
    const CProfile profile = StudioProfile();
    StudioSettings settings;
    settings.sculptFolder = profile.GetString(kFolders, "Sculpt", "");
    settings.uvFolder = profile.GetString(kFolders, "UV", "");
    settings.outputFolder = profile.GetString(kFolders, "Output", "");
    // Marks an absent key. Zero or -1 would not do, since coordinates left of or above the primary
    // monitor are negative.
    constexpr int kMissing = -(1 << 30);
    const int left = profile.GetInt(kWindow, "Left", kMissing);
    const int top = profile.GetInt(kWindow, "Top", kMissing);
    const int right = profile.GetInt(kWindow, "Right", kMissing);
    const int bottom = profile.GetInt(kWindow, "Bottom", kMissing);
    const RECT normal { left, top, right, bottom };
    // One missing edge discards the whole placement; edges are not mixed with defaults.
    if (left != kMissing && top != kMissing && right != kMissing && bottom != kMissing
        && Plausible(normal)) {
        settings.hasPlacement = true;
        settings.normal = normal;
        settings.maximized = profile.GetInt(kWindow, "Maximized", 0) == 1;
    }
    return settings;
}

bool SaveStudioSettings(const StudioSettings& settings)
{
    CProfile profile = StudioProfile();
    profile.SetString(kFolders, "Sculpt", settings.sculptFolder);
    profile.SetString(kFolders, "UV", settings.uvFolder);
    profile.SetString(kFolders, "Output", settings.outputFolder);
    // Without a placement the window's keys are not set, rather than filled with an empty
    // rectangle.
    if (settings.hasPlacement) {
        profile.SetInt(kWindow, "Left", settings.normal.left);
        profile.SetInt(kWindow, "Top", settings.normal.top);
        profile.SetInt(kWindow, "Right", settings.normal.right);
        profile.SetInt(kWindow, "Bottom", settings.normal.bottom);
        profile.SetInt(kWindow, "Maximized", settings.maximized ? 1 : 0);
    }
    return profile.Save();
}
