/*
 * Reduces the outcomes of all parts to one result: the highest state wins, and its part supplies
 * the error or the exception to rethrow.
 */
#include "preserve/part_outcome.h"

#include "preserve/read_errors.h"

#include <algorithm>
#include <cassert>

PolyRead CombinePartOutcomes(const std::vector<PartOutcome>& outcomes, PolyReadError& error)
{
    const PartOutcome* worst = nullptr;
    for (const PartOutcome& outcome : outcomes) {
        // The strict comparison keeps the earlier part on a tie: if parts 2 and 5 both failed,
        // part 2's error is reported.
        if (worst == nullptr || outcome.state > worst->state)
            worst = &outcome;
    }
    // Cleared up front, so an error from an earlier read cannot survive a good or stopped one.
    error = {};
    switch (worst == nullptr ? PartState::kParsed : worst->state) {
    case PartState::kUnparsed:
    case PartState::kParsed:
        // A part is left untaken only after one before it ended the read.
        assert(std::all_of(outcomes.begin(), outcomes.end(),
            [](const PartOutcome& outcome) { return outcome.state == PartState::kParsed; }));
        return PolyRead::kRead;
    case PartState::kFailed:
        error = worst->error;
        return PolyRead::kBadInput;
    case PartState::kCut:
        error = { 0, read_errors::NotReadWhole() };
        return PolyRead::kBadInput;
    case PartState::kStopped:
        return PolyRead::kStopped;
    case PartState::kFault:
        std::rethrow_exception(worst->fault);
    }
    return PolyRead::kRead;
}
