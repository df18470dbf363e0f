#include "framework/gui/file_dialog.h"

#include "framework/utf16.h"
#include "framework/win32_text.h"

#include <vector>

namespace {

// Long paths fit; the request reports a longer one as a failure, like a cancel.
constexpr DWORD kPathBuffer = 32768;

// The filter's pairs end in zero bytes and the whole in another: converted whole.
std::wstring FilterText(const char* filter)
{
    if (filter == nullptr)
        return {};
    const char* end = filter;
    while (end[0] != '\0' || end[1] != '\0')
        ++end;
    const std::u16string wide
        = AfxUtf8ToUtf16Shown(std::string_view(filter, static_cast<std::size_t>(end - filter) + 2));
    return std::wstring(wide.begin(), wide.end());
}

std::wstring ShownText(const char* text)
{
    const std::u16string wide = AfxUtf8ToUtf16Shown(text != nullptr ? text : "");
    return std::wstring(wide.begin(), wide.end());
}

std::optional<std::string> Ask(HWND owner, const FileRequestOptions& options, bool save)
{
    // The wide request: a name the code page cannot hold comes back whole.
    std::vector<wchar_t> fileName(kPathBuffer, L'\0');
    const std::wstring proposed = AfxWide(options.fileName);
    proposed.copy(fileName.data(), fileName.size() - 1);
    const std::wstring filter = FilterText(options.filter);
    const std::wstring folder = AfxWide(options.folder);
    const std::wstring title = ShownText(options.title);
    const std::wstring extension = ShownText(options.defaultExtension);

    OPENFILENAMEW ofn {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = options.filter != nullptr ? filter.c_str() : nullptr;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = fileName.data();
    ofn.nMaxFile = kPathBuffer;
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.lpstrTitle = options.title != nullptr ? title.c_str() : nullptr;
    ofn.lpstrDefExt = options.defaultExtension != nullptr ? extension.c_str() : nullptr;
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR
        | (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    const BOOL chosen = save ? ::GetSaveFileNameW(&ofn) : ::GetOpenFileNameW(&ofn);
    if (!chosen)
        return std::nullopt;
    return AfxFromWide(fileName.data());
}

} // namespace

std::optional<std::string> AfxAskOpenPath(HWND owner, const FileRequestOptions& options)
{
    return Ask(owner, options, false);
}

std::optional<std::string> AfxAskSavePath(HWND owner, const FileRequestOptions& options)
{
    return Ask(owner, options, true);
}
