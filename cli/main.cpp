// Command-line companion of the dialog: the same three steps, load the sculpt mesh, load
// the UV-source mesh, save the merged mesh, for batch use and machines without a desktop;
// and the keep-everything mode for files the dialog cannot take.
#include "cli/cli_options.h"
#include "cli/conversion_mode.h"
#include "common/contact_address.h"
#include "framework/exceptions.h"
#include "framework/program_text.h"
#include "veltrano_version.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // Every name as UTF-8, which on Windows holds any name the system takes.
    std::vector<std::string> arguments;
    std::string problem;
    if (!AfxProgramArguments(argc, argv, arguments, problem)) {
        AfxPrintf(stderr, "veltrano-cli: %s\n\n%s", problem.c_str(), kUsage);
        return kExitUsage;
    }
    std::vector<char*> texts;
    for (std::string& argument : arguments)
        texts.push_back(argument.data());
    texts.push_back(nullptr);
    const CliOptions options = ParseCliOptions(static_cast<int>(arguments.size()), texts.data());
    switch (options.action) {
    case CliOptions::kHelp:
        AfxPrintf(stdout, "%s", kUsage);
        return kExitWritten;
    case CliOptions::kVersion:
        AfxPrintf(stdout, "veltrano-cli %s\ncontact: %s\nlicence: %s\n", VELTRANO_VERSION_TEXT,
            kContactAddress, VELTRANO_LICENCE_NAME);
        return kExitWritten;
    case CliOptions::kUsageError:
        AfxPrintf(stderr, "veltrano-cli: %s\n\n%s", options.problem.c_str(), kUsage);
        return kExitUsage;
    case CliOptions::kRun:
        break;
    }
    try {
        return RunConversionMode(options);
    } catch (...) {
        AfxPrintf(stderr, "%s\n", DescribeCurrentFailure().text.c_str());
        return kExitRaised;
    }
}
