// What both front ends, the dialog and the command line, tell the user when a load or the
// save returns false: one text, so that the two can never drift apart.
#pragma once

inline constexpr char kFailedText[] = "Something went wrong :(";
