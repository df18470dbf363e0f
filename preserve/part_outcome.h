// How the parse of one part of the file ended, and what the parts' outcomes together make
// of the read.
#pragma once

#include "preserve/poly_read.h"

#include <exception>
#include <vector>

// In order of precedence: the read ends as the part of the highest state says, the first
// in the file among equals.
enum class PartState {
    // Not taken: a part before it ended the read first.
    kUnparsed,
    kParsed,
    // A statement is wrong: the outcome's error says which and where.
    kFailed,
    // Not read whole, or not holding what the count found: the file changed meanwhile.
    kCut,
    // The meter asked to stop while it was parsed.
    kStopped,
    // Something was raised: the outcome's fault holds it.
    kFault,
};

struct PartOutcome {
    PartState state = PartState::kUnparsed;
    PolyReadError error;
    std::exception_ptr fault;
};

// The read's outcome from its parts': kRead when every part was parsed, else that of the
// part that ended it (`error` filled for kBadInput, cleared otherwise). Rethrows a part's
// fault.
PolyRead CombinePartOutcomes(const std::vector<PartOutcome>& outcomes, PolyReadError& error);
