#include "framework/gui/profile.h"

#include "framework/gui/win32.h"
#include "framework/save_file.h"
#include "framework/utf16.h"
#include "framework/win32_text.h"

#include <shlobj.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

namespace {

// Profile lines are short; a longer value is cut, which only a damaged file has.
constexpr DWORD kValueBuffer = 4096;

std::string ParentFolder(const std::string& path)
{
    // "C:\a\b.ini" gives "C:\a"; a bare file name gives "", and Save then creates no folder.
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

CProfile::CProfile(std::string path)
    : m_strPath(std::move(path))
{
}

std::string CProfile::AppDataPath(const char* folder, const char* fileName)
{
    wchar_t appData[MAX_PATH] = L"";
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData))
        || appData[0] == L'\0')
        return {};
    return AfxFromWide(appData) + "\\" + folder + "\\" + fileName;
}

std::string CProfile::GetString(
    const char* section, const char* entry, const std::string& def) const
{
    if (m_strPath.empty())
        return def;
    // The wide call reads the file's UTF-16 (as Save writes it) or, in an older file, its
    // code page.
    std::wstring value(kValueBuffer, L'\0');
    const DWORD length
        = ::GetPrivateProfileStringW(AfxWide(section).c_str(), AfxWide(entry).c_str(),
            AfxWide(def).c_str(), value.data(), kValueBuffer, AfxWide(m_strPath).c_str());
    value.resize(length);
    return AfxFromWide(value);
}

int CProfile::GetInt(const char* section, const char* entry, int def) const
{
    const std::string text = GetString(section, entry, "");
    const char* p = text.c_str();
    const char* digits = *p == '-' ? p + 1 : p;
    // strtol would also accept leading blanks or a plus sign, so the first digit is checked
    // beforehand. "" and "-" end here too.
    if (*digits < '0' || *digits > '9')
        return def;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(p, &end, 10);
    // "12px" stops at 'p' and gives `def`. "3000000000" does not fit a 32-bit long, so strtol
    // reports ERANGE, which is why errno is cleared first.
    if (*end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return def;
    return static_cast<int>(value);
}

void CProfile::SetString(const char* section, const char* entry, const std::string& value)
{
    m_entries[section][entry] = value;
}

void CProfile::SetInt(const char* section, const char* entry, int value)
{
    SetString(section, entry, std::to_string(value));
}

bool CProfile::Save() const noexcept
{
    if (m_strPath.empty())
        return false;
    try {
        std::string text;
        for (const auto& [section, entries] : m_entries) {
            text += "[" + section + "]\r\n";
            for (const auto& [entry, value] : entries)
                text += entry + "=" + value + "\r\n";
        }
        // UTF-16 with its byte-order mark, the one form of a settings file that holds every
        // folder name and that the system's reader takes as such.
        const std::u16string wide = u"\uFEFF" + AfxUtf8ToUtf16Shown(text);
        const std::string folder = ParentFolder(m_strPath);
        if (!folder.empty())
            ::CreateDirectoryW(AfxWide(folder).c_str(), nullptr);
        return AfxSaveFile(m_strPath, [&](CFile& file) {
            file.Write(wide.data(), static_cast<uint32_t>(wide.size() * sizeof(char16_t)));
        });
    } catch (...) {
        return false;
    }
}
