// What a front end hands a conversion besides its files (where to report progress, when to
// stop) and what it is told of the end: the parts both conversions share.
#pragma once

#include "framework/exceptions.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>

// The stages of a conversion, in the order they end. The two reads may overlap; their
// reports are passed on in this order all the same.
enum class ConversionStage : uint8_t {
    kReadSculpt,
    kReadUv,
    kMatch,
    kWrite,
};

// Told how far a conversion has got. Called from the conversion's threads, never two calls
// at once; stages never go back, and within a stage the fraction (0 to 1) never goes down.
// Called every few milliseconds of work at most, so it must return quickly; it must not
// raise.
class CConversionProgress {
public:
    virtual void Report(ConversionStage stage, double fraction) noexcept = 0;

protected:
    ~CConversionProgress() = default;
};

// Both may be null. `cancel` may be set from any thread; the conversion then stops within
// about 50 ms, whatever stage it is in, and ends as kCancelled. Once the output is in
// place it is too late: the report (when asked for) is still written, and the conversion
// ends as it would have.
struct ConversionControl {
    CConversionProgress* progress = nullptr;
    const std::atomic<bool>* cancel = nullptr;
};

enum class ConversionStatus : uint8_t {
    // The output (and the report, when asked for) is in place.
    kWritten,
    // An input could not be opened or read as asked, or an output could not be created:
    // `message` says which file and why, as the command line prints it.
    kFailed,
    // Stopped on request.
    kCancelled,
    // The job cannot mean what was asked (a tolerance given so large that faces would fit
    // their neighbours), found before matching: `message` says why and what would do. The
    // command line treats it as a usage error.
    kRefused,
    // A failure was raised (out of memory, disk full, a changed input, ...): `message` is
    // its text and `failure` the failure itself, for a front end with its own report.
    kRaised,
};

// Every outcome other than kWritten leaves every file the conversion would write exactly as
// it was, with nothing beside it; except that a report that cannot be written after the
// output was put in place leaves the output there.
struct ConversionEnd {
    ConversionStatus status = ConversionStatus::kFailed;
    std::string message;
    std::exception_ptr failure;
    // For kRaised: whether `failure` is the out-of-memory failure (its box differs).
    bool outOfMemory = false;
};

// The end of a conversion for the failure being handled; call only inside a catch block.
// Never raises.
ConversionEnd RaisedEnd() noexcept;
