// The window's words for a run that wrote nothing, and for a save after it that could not
// be made: what happened, to which file (named by its path), and what the user can do,
// in terms of the window's own fields and boxes where the command line's text names its
// options. Portable, so that they are checked natively.
#pragma once

#include "common/conversion_control.h"
#include "conversion/conversion.h"

#include <string>

// The text for `end` of a run of `job`: for kFailed; for the plain mode's kRaised invalid
// argument (the face it could not take, and Keep everything to tick); for a kRaised fault
// on a file that the user can do something about (a disk that filled up, an input changed
// meanwhile, a file another program holds). Empty for every other end: kWritten,
// kCancelled, and a kRaised one that the framework's failure box shows as it is (out of
// memory, an internal error, a read that failed).
std::string StudioFailureText(const ConversionJob& job, const ConversionEnd& end);
