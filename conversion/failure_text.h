// How each mode words a failure: one rule a mode, for the conversion's own failures and
// for those a front end meets after it (the picture that could not be saved).
#pragma once

#include "common/conversion_control.h"
#include "conversion/conversion_mode.h"

#include <string>

// The message of a kFailed end from its kind, file, path, line and reason, as the mode's
// entry point words it: the plain mode names the step ("saving the merged mesh failed:
// PATH"), the keep-everything mode the file ("PATH:LINE: what is wrong", "PATH: cannot be
// written", followed by ": " and the system's reason where the end has one; "PATH: no face
// of the sculpt ..."). A kRefused end's message is its reason.
std::string FailureMessage(ConversionMode mode, const ConversionEnd& end);

// What a front end shows of a kFailed end: its message, after the dialog's failure text
// on a line of its own in the plain mode (but not for kRefused, which is no step that
// failed); there, a load or save that the system gave a reason for gets a third line,
// "PATH: cannot be written: REASON".
std::string FailureText(ConversionMode mode, const ConversionEnd& end);

// The kFailed end of a save of `file` at `path` that could not be made after the
// conversion (the picture), worded as the mode words it; `reason`, the system's.
ConversionEnd SaveFailedEnd(ConversionMode mode, ConversionFile file, const std::string& path,
    std::string reason = {}, SaveProblem problem = SaveProblem::kOther);
