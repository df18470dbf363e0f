/*
 * Rebuilds a short list of paths with the latest in front.
 */
#include "studio/recent_files.h"

#include <algorithm>

namespace {

char Folded(char c)
{
    // Only ASCII letters are folded; other bytes must match exactly.
    if (c == '/')
        return '\\';
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return Folded(x) == Folded(y);
    });
}

} // namespace

void RememberFile(std::vector<std::string>& recent, const std::string& path)
{
    if (path.empty())
        return;
    // Built aside and swapped in last, so `path` may itself be an entry of `recent`.
    std::vector<std::string> kept { path };
    for (const std::string& entry : recent) {
        if (kept.size() == kRecentFiles)
            break;
        if (!entry.empty() && !SameName(entry, path))
            kept.push_back(entry);
    }
    recent.swap(kept);
}
