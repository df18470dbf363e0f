// How a program's own text comes in and goes out: its arguments, and what it prints.
#pragma once

#include <string>
#include <vector>

// The arguments the program was started with, the program's name first, in UTF-8. On
// POSIX the bytes `argv` holds; on Windows the wide command line, split as the system
// splits it, so that any name the system takes arrives whole (never through the code
// page). False, with `problem` saying which argument, when one has no UTF-8 form.
bool AfxProgramArguments(
    int argc, char** argv, std::vector<std::string>& arguments, std::string& problem);

// For its life, what the program prints reaches a Windows console as the UTF-8 it is (the
// console's output code page is set, and put back afterwards); redirected output gets the
// bytes either way. Nothing on POSIX.
class CConsoleText {
public:
    CConsoleText();
    ~CConsoleText();
    CConsoleText(const CConsoleText&) = delete;
    CConsoleText& operator=(const CConsoleText&) = delete;

private:
    unsigned m_previousCodePage = 0;
};
