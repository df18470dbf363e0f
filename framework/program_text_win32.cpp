#include "framework/program_text.h"

#include "framework/utf16.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <shellapi.h>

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

namespace {

bool IsConsole(DWORD which)
{
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(which), &mode) != 0;
}

} // namespace

CConsoleText::CConsoleText()
{
    if (!IsConsole(STD_OUTPUT_HANDLE) && !IsConsole(STD_ERROR_HANDLE))
        return;
    m_previousCodePage = ::GetConsoleOutputCP();
    if (m_previousCodePage == CP_UTF8 || !::SetConsoleOutputCP(CP_UTF8))
        m_previousCodePage = 0;
}

CConsoleText::~CConsoleText()
{
    if (m_previousCodePage != 0)
        ::SetConsoleOutputCP(m_previousCodePage);
}
