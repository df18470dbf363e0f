// The command line, parsed in one place: every option and how it is spelt.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum ExitCode {
    kExitWritten = 0,
    kExitFailed = 1,
    kExitUsage = 2,
    kExitRaised = 3,
};

extern const char kUsage[];

struct CliOptions {
    CliOptions();

    enum Action { kRun, kHelp, kVersion, kUsageError };

    Action action = kRun;
    // Why the command line is wrong, for kUsageError.
    std::string problem;

    bool preserve = false;
    // --topology, with --preserve only.
    bool topology = false;
    // --mark-unmatched, with --preserve only.
    bool markUnmatched = false;
    bool toleranceGiven = false;
    double tolerance = 0.0;
    std::string reportPath;
    // --preview: empty for no picture.
    std::string previewPath;
    bool previewSizeGiven = false;
    int32_t previewWidth;
    int32_t previewHeight;
    // SCULPT.obj UV.obj OUT.obj
    std::vector<std::string> paths;
};

// Options anywhere before "--"; "--help", "--version" and the first usage error end the
// parse where they stand. Options with a value take it as the next argument or after '='.
// Files that may not be one (AfxFindRunFileClash: the report or the picture over an input,
// two outputs in one file) are a usage error too.
CliOptions ParseCliOptions(int argc, char** argv);

// Where a mode's summary line goes: stderr when the output, the report or the picture is
// being saved into standard output (/dev/stdout into a pipe), so that it does not end up
// inside them.
std::FILE* SummaryStream(const CliOptions& options);
