// A program's settings in an INI file of its own. Reading never fails: a missing or
// damaged file, section or entry, or an entry that is not what was asked for, gives the
// default. Writing collects the entries and saves the whole file at once through the
// framework's save piece, so a save that fails leaves the older file as it was.
#pragma once

#include <map>
#include <string>

class CProfile {
public:
    // An empty path keeps nothing: every read gives the default, Save does nothing.
    explicit CProfile(std::string path);

    // `fileName` in `folder` under the user's application-data folder, or "" when the
    // system does not name one.
    static std::string AppDataPath(const char* folder, const char* fileName);

    const std::string& GetPath() const { return m_strPath; }

    std::string GetString(const char* section, const char* entry, const std::string& def) const;
    // Decimal digits with an optional minus, within int; anything else gives `def`.
    int GetInt(const char* section, const char* entry, int def) const;

    // Kept for Save; only entries set since the object was made are written.
    void SetString(const char* section, const char* entry, const std::string& value);
    void SetInt(const char* section, const char* entry, int value);

    // Creates the folder when needed and replaces the file with the entries set. False
    // when it could not; never raises.
    bool Save() const noexcept;

private:
    std::string m_strPath;
    std::map<std::string, std::map<std::string, std::string>> m_entries;
};
