#include "conversion/failure_text.h"

#include "ui/failed_text.h"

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

} // namespace

std::string FailureMessage(ConversionMode mode, const ConversionEnd& end)
{
    if (end.kind == FailureKind::kRefused)
        return end.reason;
    if (mode == ConversionMode::kPlain)
        return std::string(PlainStep(end.file)) + " failed: " + end.path;
    switch (end.kind) {
    case FailureKind::kBadInput:
        if (end.line == 0)
            return end.path + ": " + end.reason;
        return end.path + ":" + std::to_string(end.line) + ": " + end.reason;
    case FailureKind::kLoadFailed:
        return end.path + ": cannot be opened";
    case FailureKind::kSaveFailed:
    case FailureKind::kNone:
    case FailureKind::kRefused:
        break;
    }
    return end.path + ": cannot be written";
}

std::string FailureText(ConversionMode mode, const ConversionEnd& end)
{
    if (mode == ConversionMode::kPlain && end.kind != FailureKind::kRefused)
        return std::string(kFailedText) + "\n" + end.message;
    return end.message;
}

ConversionEnd SaveFailedEnd(ConversionMode mode, ConversionFile file, const std::string& path)
{
    ConversionEnd end = FailedEnd(FailureKind::kSaveFailed, file);
    end.path = path;
    end.message = FailureMessage(mode, end);
    return end;
}
