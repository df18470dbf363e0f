// The two conversions the command line offers; each returns the process's exit code and
// lets raised failures through to main.
#pragma once

#include "cli/cli_options.h"

// The dialog's three steps, exactly.
int RunPlainMode(const CliOptions& options);
// --preserve: keep everything of the sculpt file, take only the UVs.
int RunPreserveMode(const CliOptions& options);
