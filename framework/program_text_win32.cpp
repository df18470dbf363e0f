/*
 * Bridges the program's UTF-8 and the UTF-16 of Windows: arguments are converted from the wide
 * command line until one fails, and printed text is converted only when the stream is a console.
 */
#include "framework/program_text.h"

#include "framework/utf16.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <shellapi.h>

#include <cstdarg>
#include <io.h>

bool AfxProgramArguments(
    int argc, char** argv, std::vector<std::string>& arguments, std::string& problem)
{
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        // Only when memory ran out: the runtime's own split is all there is.
        arguments.assign(argv, argv + argc);
        return true;
    }
    arguments.clear();
    // On failure `arguments` keeps those before the bad one; index 0 is the program's name.
    bool whole = true;
    for (int i = 0; i < count && whole; ++i) {
        const std::wstring_view argument(wide[i]);
        std::string text;
        whole
            = AfxUtf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(argument.data()),
                                 argument.size()),
                text);
        if (whole)
            arguments.push_back(std::move(text));
        else
            problem = "argument " + std::to_string(i)
                + " holds a character that is not Unicode text (an unpaired surrogate), so it "
                  "names no file that can be written";
    }
    ::LocalFree(wide);
    return whole;
}

void AfxPrintf(std::FILE* stream, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    DWORD mode = 0;
    // GetConsoleMode fails for files and pipes, which sends them to plain vfprintf.
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) {
        std::vfprintf(stream, format, arguments);
        va_end(arguments);
        return;
    }
    // Measuring uses up `arguments`, so the second pass needs its own copy.
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    // One byte more for vsnprintf's terminator, cut off below: "abc" takes 4, then 3. A failed
    // format ends as empty text.
    std::string text(length > 0 ? static_cast<std::size_t>(length) + 1 : 1, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    text.resize(text.size() - 1);
    const std::u16string wide = AfxUtf8ToUtf16Shown(text);
    // WriteConsoleW bypasses the stream's buffer, so earlier output must leave first to keep its
    // order.
    std::fflush(stream);
    const auto* p = reinterpret_cast<const wchar_t*>(wide.data());
    std::size_t left = wide.size();
    while (left > 0) {
        DWORD written = 0;
        // Counted in UTF-16 units: 40000 go as 16384, 16384 and 7232 when each call writes its
        // whole chunk.
        const auto chunk = static_cast<DWORD>(left < 16384 ? left : 16384);
        if (!::WriteConsoleW(handle, p, chunk, &written, nullptr) || written == 0)
            return;
        p += written;
        left -= written;
    }
}
