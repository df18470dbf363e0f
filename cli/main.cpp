// Command-line companion of the dialog: the same three steps, load the sculpt mesh, load
// the UV-source mesh, save the merged mesh, for batch use and machines without a desktop;
// and the keep-everything mode for files the dialog cannot take.
#include "cli/cli_options.h"
#include "cli/conversion_mode.h"
#include "common/contact_address.h"
#include "framework/exceptions.h"
#include "veltrano_version.h"

#include <cstdio>

int main(int argc, char** argv)
{
    const CliOptions options = ParseCliOptions(argc, argv);
    switch (options.action) {
    case CliOptions::kHelp:
        std::fputs(kUsage, stdout);
        return kExitWritten;
    case CliOptions::kVersion:
        std::printf("veltrano-cli %s\ncontact: %s\nlicence: %s\n", VELTRANO_VERSION_TEXT,
            kContactAddress, VELTRANO_LICENCE_NAME);
        return kExitWritten;
    case CliOptions::kUsageError:
        std::fprintf(stderr, "veltrano-cli: %s\n\n%s", options.problem.c_str(), kUsage);
        return kExitUsage;
    case CliOptions::kRun:
        break;
    }
    try {
        return RunConversionMode(options);
    } catch (...) {
        std::fprintf(stderr, "%s\n", DescribeCurrentFailure().text.c_str());
        return kExitRaised;
    }
}
