/*
 * Converts strings between the program's 8-bit text and wide characters. For text that is not
 * empty, both directions ask AfxGetNarrowText on each call: in UTF-8 mode the work goes to the
 * utf16.h converters, otherwise to the system's code page calls, made once for the size and once
 * more to fill the buffer. AfxWide is AfxToWide with failure folded into an empty result.
 */
#include "framework/win32_text.h"

#include "framework/narrow_text.h"
#include "framework/utf16.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

static_assert(sizeof(wchar_t) == sizeof(char16_t));

namespace {

// The code page the 8-bit file calls would have used.
UINT CodePage()
{
    return ::AreFileApisANSI() ? CP_ACP : CP_OEMCP;
}

} // namespace

bool AfxToWide(std::string_view text, std::wstring& wide)
{
    wide.clear();
    // The system call fails on a length of zero, so without this an empty text would count as not
    // convertible.
    if (text.empty())
        return true;
    if (AfxGetNarrowText() == NarrowText::utf8) {
        // Converted aside, so that a failure halfway leaves `wide` empty rather than partly
        // filled.
        std::u16string units;
        if (!AfxUtf8ToUtf16(text, units))
            return false;
        wide.assign(units.begin(), units.end());
        return true;
    }
    const int length = static_cast<int>(text.size());
    // As the 8-bit file calls convert, with no flags.
    const int wideLength = ::MultiByteToWideChar(CodePage(), 0, text.data(), length, nullptr, 0);
    if (wideLength <= 0)
        return false;
    wide.resize(static_cast<std::size_t>(wideLength));
    ::MultiByteToWideChar(CodePage(), 0, text.data(), length, wide.data(), wideLength);
    return true;
}

std::wstring AfxWide(std::string_view text)
{
    std::wstring wide;
    AfxToWide(text, wide);
    return wide;
}

std::string AfxFromWide(std::wstring_view wide)
{
    if (wide.empty())
        return {};
    if (AfxGetNarrowText() == NarrowText::utf8) {
        return AfxUtf16ToUtf8Kept(
            std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
    }
    const int length = static_cast<int>(wide.size());
    const int size = ::WideCharToMultiByte(
        CodePage(), WC_NO_BEST_FIT_CHARS, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string text(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(
        CodePage(), WC_NO_BEST_FIT_CHARS, wide.data(), length, text.data(), size, nullptr, nullptr);
    return text;
}
