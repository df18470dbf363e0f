/*
 * Hands ready-made part outcomes to CombinePartOutcomes and checks which single result and error
 * the whole read ends with. Nothing is parsed here: the states are set directly, and the answer
 * comes back through the return value, the error passed by reference, or an exception.
 */
#include "preserve/part_outcome.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Parts end a read in order of precedence, the first in the file among equals: a fault
// over a stop, a stop over a changed file, a changed file over a wrong statement.
TEST(PartOutcomeTest, TheMostPressingPartEndsTheRead)
{
    using S = PartState;
    struct Case {
        const char* name;
        std::vector<PartState> states;
        PolyRead result;
        // For kBadInput: the line of the error told.
        uint64_t line;
    };
    const Case cases[] = {
        { "all parsed", { S::kParsed, S::kParsed }, PolyRead::kRead, 0 },
        { "the first failure in the file", { S::kParsed, S::kFailed, S::kFailed, S::kUnparsed },
            PolyRead::kBadInput, 2 },
        { "a changed file over a failure", { S::kFailed, S::kCut, S::kUnparsed },
            PolyRead::kBadInput, 0 },
        { "a stop over a changed file", { S::kCut, S::kStopped, S::kFailed }, PolyRead::kStopped,
            0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PartOutcome> outcomes(c.states.size());
        for (std::size_t i = 0; i < c.states.size(); ++i) {
            outcomes[i].state = c.states[i];
            // Each part gets an error numbered from 1, even one that did not fail, so the line
            // that comes out tells which part was picked: 2 for the first failure among four
            // parts.
            outcomes[i].error = { i + 1, "part " + std::to_string(i + 1) };
        }
        PolyReadError error { 99, "stale" };
        EXPECT_EQ(CombinePartOutcomes(outcomes, error), c.result);
        EXPECT_EQ(error.line, c.line);
        if (c.result != PolyRead::kBadInput) {
            EXPECT_EQ(error.message, "");
        } else if (c.line == 0) {
            EXPECT_EQ(error.message, "the file could not be read whole");
        } else {
            EXPECT_EQ(error.message, "part " + std::to_string(c.line));
        }
    }
}

TEST(PartOutcomeTest, AFaultIsRaisedAgainOverAnythingElse)
{
    std::vector<PartOutcome> outcomes(3);
    outcomes[0].state = PartState::kStopped;
    outcomes[1].state = PartState::kFault;
    outcomes[1].fault = std::make_exception_ptr(std::runtime_error("the second part"));
    outcomes[2].state = PartState::kFailed;
    PolyReadError error;
    EXPECT_THROW(
        {
            try {
                CombinePartOutcomes(outcomes, error);
            } catch (const std::runtime_error& fault) {
                // EXPECT_THROW checks only the type, so the text is checked here and the exception
                // thrown on for the macro to see.
                EXPECT_STREQ(fault.what(), "the second part");
                throw;
            }
        },
        std::runtime_error);
}

} // namespace
