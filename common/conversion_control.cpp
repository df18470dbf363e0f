#include "common/conversion_control.h"

#include <cassert>

ConversionEnd RaisedEnd() noexcept
{
    ConversionEnd end;
    end.status = ConversionStatus::kRaised;
    end.failure = std::current_exception();
    assert(end.failure != nullptr);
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
