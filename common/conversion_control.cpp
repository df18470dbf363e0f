/*
 * Builds the ends of conversions that did not succeed, from the exception in flight or from
 * details the caller supplies.
 */
#include "common/conversion_control.h"

#include <cassert>
#include <utility>

ConversionEnd RaisedEnd() noexcept
{
    ConversionEnd end;
    end.status = ConversionStatus::kRaised;
    end.failure = std::current_exception();
    assert(end.failure != nullptr);
    // Describing the failure may itself raise. The exception is stored beforehand, so the end
    // still carries it, with an empty message.
    try {
        FailureReport report = DescribeCurrentFailure();
        end.message = std::move(report.text);
        end.outOfMemory = report.outOfMemory;
    } catch (...) {
        // Not even the text could be made: memory is what ran out.
        end.outOfMemory = true;
    }
    return end;
}

ConversionEnd FailedEnd(FailureKind kind, ConversionFile file, uint64_t line, std::string reason)
{
    ConversionEnd end;
    end.status = ConversionStatus::kFailed;
    end.kind = kind;
    end.file = file;
    end.line = line;
    end.reason = std::move(reason);
    return end;
}
