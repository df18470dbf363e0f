// What a front end hands a conversion besides its files (where to report progress, when to
// stop) and what it is told of the end: the parts both conversions share.
#pragma once

#include "framework/exceptions.h"
#include "framework/save_problem.h"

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
    // A failure was raised (out of memory, disk full, a changed input, ...): `message` is
    // its text and `failure` the failure itself, for a front end with its own report.
    kRaised,
};

// What kind of failure a kFailed end is, so that a front end need not read its text.
enum class FailureKind : uint8_t {
    // Not kFailed.
    kNone,
    // `file` is not valid OBJ: at `line` (1-based), or as a whole when `line` is 0, for
    // the reason `reason`.
    kBadInput,
    // `file` could not be opened or read as asked.
    kLoadFailed,
    // `file` (the output, the report or the picture) could not be created or put in place.
    kSaveFailed,
    // The job itself was refused before any file was written (an option out of its range,
    // or a tolerance given so large for the sculpt that faces would fit their neighbours,
    // found once the files are read and before matching; `reason` says which, and what
    // would do): a front end shows it as it shows a wrong command line.
    kRefused,
    // The sculpt (`file`) has faces and none took UVs, so nothing was written: `reason`
    // says so and what to try.
    kNothingMatched,
};

// Which of a run's files a failure is about.
enum class ConversionFile : uint8_t {
    kNone,
    kSculpt,
    kUv,
    kOutput,
    kReport,
    kPreview,
};

// Every outcome other than kWritten leaves every file the conversion would write exactly as
// it was, with nothing beside it; except that a report that cannot be written after the
// output was put in place leaves the output there.
struct ConversionEnd {
    ConversionStatus status = ConversionStatus::kFailed;
    // For kFailed: what failed, on which file (its path as the job gave it) and where.
    // `reason`: what is wrong for kBadInput and kRefused; the system's words for why
    // ("No such file or directory"), where it gave some, for kLoadFailed and kSaveFailed.
    // For the plain mode's kRaised invalid argument: where the first face it cannot take
    // stands and what to do ("FILE:LINE: ... --preserve reads any OBJ"), a line a front
    // end shows after the message; empty when none was found. Where it was found, `file`,
    // `path` and `line` say where too, and `excerpt` and `fault` what stands there.
    FailureKind kind = FailureKind::kNone;
    ConversionFile file = ConversionFile::kNone;
    std::string path;
    uint64_t line = 0;
    std::string reason;
    // For kSaveFailed: what stood in the way, as far as the system told.
    SaveProblem problem = SaveProblem::kOther;
    // For the plain mode's kRaised invalid argument: the line it could not take as written
    // (cut at 40 bytes), and what is wrong with it in a user's words ("a face of 3
    // corners"); both empty when none was found.
    std::string excerpt;
    std::string fault;
    // For kFailed, the whole text the command line prints (see the mode's entry point);
    // for kRaised, the failure's text.
    std::string message;
    std::exception_ptr failure;
    // For kRaised: whether `failure` is the out-of-memory failure (its box differs).
    bool outOfMemory = false;
};

// The end of a conversion for the failure being handled; call only inside a catch block.
// Never raises.
ConversionEnd RaisedEnd() noexcept;

// A kFailed end of `kind` about `file`, with no text yet: the entry point that returns it
// fills the path and the message.
ConversionEnd FailedEnd(
    FailureKind kind, ConversionFile file, uint64_t line = 0, std::string reason = {});
