// How a program's own text comes in and goes out: its arguments, and what it prints.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The arguments the program was started with, the program's name first, in UTF-8. On
// POSIX the bytes `argv` holds; on Windows the wide command line, split as the system
// splits it, so that any name the system takes arrives whole (never through the code
// page). False, with `problem` saying which argument, when one has no UTF-8 form.
bool AfxProgramArguments(
    int argc, char** argv, std::vector<std::string>& arguments, std::string& problem);

#ifdef __MINGW32__
#define VELTRANO_PRINTF_FORMAT __MINGW_PRINTF_FORMAT
#else
#define VELTRANO_PRINTF_FORMAT printf
#endif

// fprintf for the program's own text, which is UTF-8: on a Windows console through the
// console's wide output (its code page would garble any other character), anywhere else
// the bytes as they are, so that redirected output is byte for byte what fprintf gives.
void AfxPrintf(std::FILE* stream, const char* format, ...)
    __attribute__((format(VELTRANO_PRINTF_FORMAT, 2, 3)));
