#include "framework/program_text.h"

bool AfxProgramArguments(
    int argc, char** argv, std::vector<std::string>& arguments, std::string& /*problem*/)
{
    arguments.assign(argv, argv + argc);
    return true;
}

CConsoleText::CConsoleText() = default;

CConsoleText::~CConsoleText() = default;
