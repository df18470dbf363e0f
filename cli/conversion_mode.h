// The one conversion the command line runs, in the mode its options ask for.
#pragma once

#include "cli/cli_options.h"

// Makes the job from `options`, runs it, saves the picture when asked for and prints the
// summary line or the failure. Returns the process's exit code; lets raised failures
// through to main.
int RunConversionMode(const CliOptions& options);
