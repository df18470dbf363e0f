/*
 * Words a conversion's failure in two forms. FailureMessage makes the single line from the kind,
 * file, path and reason, and FailureText makes what is shown, building on the message already
 * stored in the end. SaveFailedEnd fills in a whole end for a save that failed, message included,
 * so that it can go straight to FailureText.
 */
#include "conversion/failure_text.h"

#include "ui/failed_text.h"

#include <utility>

namespace {

// The plain mode names the dialog's step.
const char* PlainStep(ConversionFile file)
{
    switch (file) {
    case ConversionFile::kSculpt:
        return "loading the sculpt mesh";
    case ConversionFile::kUv:
        return "loading the UV-source mesh";
    case ConversionFile::kOutput:
        return "saving the merged mesh";
    case ConversionFile::kReport:
        return "saving the report";
    case ConversionFile::kPreview:
        return "saving the preview";
    case ConversionFile::kNone:
        break;
    }
    return "converting";
}

// "PATH: cannot be opened" or "PATH: cannot be written", with the system's reason after
// it where it gave one.
std::string FileAndReason(const ConversionEnd& end)
{
    // Every kind but kLoadFailed reads as a failed write, so callers must sort out the other kinds
    // first. A load failure of a.obj with the reason "no access" gives "a.obj: cannot be opened:
    // no access".
    std::string text = end.path
        + (end.kind == FailureKind::kLoadFailed ? ": cannot be opened" : ": cannot be written");
    if (!end.reason.empty())
        text += ": " + end.reason;
    return text;
}

} // namespace

std::string FailureMessage(ConversionMode mode, const ConversionEnd& end)
{
    // Comes before the mode is looked at, so a refusal reads the same in both modes, without path
    // or step.
    if (end.kind == FailureKind::kRefused)
        return end.reason;
    if (mode == ConversionMode::kPlain)
        return std::string(PlainStep(end.file)) + " failed: " + end.path;
    switch (end.kind) {
    case FailureKind::kBadInput:
        if (end.line == 0)
            return end.path + ": " + end.reason;
        return end.path + ":" + std::to_string(end.line) + ": " + end.reason;
    case FailureKind::kNothingMatched:
        return end.path + ": " + end.reason;
    case FailureKind::kLoadFailed:
    case FailureKind::kSaveFailed:
    case FailureKind::kNone:
    case FailureKind::kRefused:
        break;
    }
    return FileAndReason(end);
}

std::string FailureText(ConversionMode mode, const ConversionEnd& end)
{
    // The stored message is used as it is, so it must have been filled in before.
    if (mode != ConversionMode::kPlain || end.kind == FailureKind::kRefused)
        return end.message;
    std::string text = std::string(kFailedText) + "\n" + end.message;
    // The dialog's two lines stay as they are; the system's reason follows on a third.
    if (!end.reason.empty()
        && (end.kind == FailureKind::kLoadFailed || end.kind == FailureKind::kSaveFailed))
        text += "\n" + FileAndReason(end);
    return text;
}

ConversionEnd SaveFailedEnd(ConversionMode mode, ConversionFile file, const std::string& path,
    std::string reason, SaveProblem problem)
{
    ConversionEnd end = FailedEnd(FailureKind::kSaveFailed, file, 0, std::move(reason));
    end.problem = problem;
    end.path = path;
    // Comes last, since the message is made from the kind, file, reason and path set above.
    end.message = FailureMessage(mode, end);
    return end;
}
