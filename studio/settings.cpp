/*
 * Loads and saves the window's settings in an ini file under the user's application data. Each
 * call opens its own profile, and both must use the same section and entry names for a value to
 * survive. Loading gives every missing entry a default and accepts a window placement only when it
 * is complete and still visible. Saving sets the entries and then writes them with one Save.
 */
#include "studio/settings.h"

#include "framework/gui/profile.h"
#include "studio/recent_files.h"

namespace {

constexpr char kFolders[] = "Folders";
constexpr char kWindow[] = "Window";
constexpr char kOptions[] = "Options";
// One section a field: Sculpt1 newest, then Sculpt2, Sculpt3.
constexpr char kRecent[] = "Recent";
// Larger than any screen: a bigger rectangle is damage, not a placement.
constexpr int kMaxSide = 1 << 15;

CProfile StudioProfile()
{
    return CProfile(CProfile::AppDataPath("Veltrano", "VeltranoStudio.ini"));
}

bool Plausible(const RECT& rect)
{
    // An inverted or empty rectangle gives a side of zero or less and is refused along with
    // oversized ones.
    const long width = static_cast<long>(rect.right) - rect.left;
    const long height = static_cast<long>(rect.bottom) - rect.top;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return false;
    // Somewhere on a monitor there now: a monitor taken away would hide the window.
    return ::MonitorFromRect(&rect, MONITOR_DEFAULTTONULL) != nullptr;
}

std::vector<std::string> LoadRecent(const CProfile& profile, const std::string& field)
{
    std::vector<std::string> files;
    // Read from oldest to newest, because RememberFile puts each path in front: entries 3, 2, 1
    // end up as 1, 2, 3. It also ignores blank entries and drops repeats from a file edited by
    // hand.
    for (std::size_t i = kRecentFiles; i > 0; --i)
        RememberFile(files, profile.GetString(kRecent, (field + std::to_string(i)).c_str(), ""));
    return files;
}

void SaveRecent(CProfile& profile, const std::string& field, const std::vector<std::string>& files)
{
    // Every slot is written, unused ones as blank, so a list that became shorter leaves no old
    // paths behind.
    for (std::size_t i = 0; i < kRecentFiles; ++i)
        profile.SetString(kRecent, (field + std::to_string(i + 1)).c_str(),
            i < files.size() ? files[i] : std::string());
}

bool GetBool(const CProfile& profile, const char* entry, bool def)
{
    return profile.GetInt(kOptions, entry, def ? 1 : 0) != 0;
}

} // namespace

StudioSettings LoadStudioSettings()
{
    const CProfile profile = StudioProfile();
    StudioSettings settings;
    settings.sculptFolder = profile.GetString(kFolders, "Sculpt", "");
    settings.uvFolder = profile.GetString(kFolders, "UV", "");
    settings.outputFolder = profile.GetString(kFolders, "Output", "");
    settings.sculptFiles = LoadRecent(profile, "Sculpt");
    settings.uvFiles = LoadRecent(profile, "UV");
    settings.outputFiles = LoadRecent(profile, "Output");
    settings.keepEverything = GetBool(profile, "KeepEverything", true);
    settings.followMesh = GetBool(profile, "FollowMesh", true);
    settings.markUnmatched = GetBool(profile, "MarkUnmatched", false);
    settings.tolerance = profile.GetString(kOptions, "Tolerance", "");
    // Far outside any real screen coordinate, so it cannot be confused with a stored position;
    // negative positions are normal on monitors left of or above the main one.
    constexpr int kMissing = -(1 << 30);
    const int left = profile.GetInt(kWindow, "Left", kMissing);
    const int top = profile.GetInt(kWindow, "Top", kMissing);
    const int right = profile.GetInt(kWindow, "Right", kMissing);
    const int bottom = profile.GetInt(kWindow, "Bottom", kMissing);
    const RECT normal { left, top, right, bottom };
    // All four edges must be present, since a partial rectangle would mix stored values with the
    // marker. Otherwise hasPlacement is not set here.
    if (left != kMissing && top != kMissing && right != kMissing && bottom != kMissing
        && Plausible(normal)) {
        settings.hasPlacement = true;
        settings.normal = normal;
        // Only an exact 1 counts; a missing entry means not maximized.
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
    SaveRecent(profile, "Sculpt", settings.sculptFiles);
    SaveRecent(profile, "UV", settings.uvFiles);
    SaveRecent(profile, "Output", settings.outputFiles);
    profile.SetInt(kOptions, "KeepEverything", settings.keepEverything ? 1 : 0);
    profile.SetInt(kOptions, "FollowMesh", settings.followMesh ? 1 : 0);
    profile.SetInt(kOptions, "MarkUnmatched", settings.markUnmatched ? 1 : 0);
    profile.SetString(kOptions, "Tolerance", settings.tolerance);
    // Without a placement no window entry is set, so no meaningless rectangle is stored.
    if (settings.hasPlacement) {
        profile.SetInt(kWindow, "Left", settings.normal.left);
        profile.SetInt(kWindow, "Top", settings.normal.top);
        profile.SetInt(kWindow, "Right", settings.normal.right);
        profile.SetInt(kWindow, "Bottom", settings.normal.bottom);
        profile.SetInt(kWindow, "Maximized", settings.maximized ? 1 : 0);
    }
    // The caller learns only whether this final step succeeded; the setters above report nothing
    // here.
    return profile.Save();
}
