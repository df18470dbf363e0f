/*
 * Passes bytes through unchanged both ways; copying the arguments has no failure result, so
 * `problem` is left alone.
 */
#include "framework/program_text.h"

#include <cstdarg>

bool AfxProgramArguments(
    int argc, char** argv, std::vector<std::string>& arguments, std::string& /*problem*/)
{
    arguments.assign(argv, argv + argc);
    return true;
}

void AfxPrintf(std::FILE* stream, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stream, format, arguments);
    va_end(arguments);
}
