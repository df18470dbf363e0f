// The dialog's path: load the sculpt mesh, load the UV-source mesh, save the merged mesh.
#include "cli/modes.h"

#include "cli/preview_option.h"

#include "framework/save_file.h"
#include "transfer/conversion.h"
#include "ui/failed_text.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

// The dialog's two lines, then the system's reason where there is one.
int Failed(const std::string& message, const std::string& detail = {})
{
    std::fprintf(stderr, "%s\n%s\n", kFailedText, message.c_str());
    if (!detail.empty())
        std::fprintf(stderr, "%s\n", detail.c_str());
    return kExitFailed;
}

} // namespace

int RunPlainMode(const CliOptions& options)
{
    const PlainJob job { options.paths[0], options.paths[1], options.paths[2], options.reportPath };
    PlainOutcome outcome;
    RunPlainConversion(job, {}, outcome);
    if (outcome.end.status == ConversionStatus::kRaised) {
        if (outcome.end.detail.empty())
            std::rethrow_exception(outcome.end.failure);
        // The failure's own text as main prints it, then where it comes from.
        std::fprintf(stderr, "%s\n%s\n", outcome.end.message.c_str(), outcome.end.detail.c_str());
        return kExitRaised;
    }
    if (outcome.end.status != ConversionStatus::kWritten)
        return Failed(outcome.end.message, outcome.end.detail);
    if (!options.previewPath.empty()
        && !SavePlainPreview(options.previewPath, options.previewWidth, options.previewHeight,
            outcome.sculpt, outcome.uvSource, outcome.partners))
        return Failed("saving the preview failed: " + options.previewPath,
            options.previewPath + ": cannot be written: " + AfxSaveRefusal());
    const MergeSummary& summary = outcome.summary;
    std::fprintf(SummaryStream(options),
        "%s: %d positions, %d texture coordinates, %d faces, %d of them with UVs from %s\n",
        job.outPath.c_str(), summary.positions, summary.texCoords, summary.faces,
        summary.matchedFaces, job.uvPath.c_str());
    return kExitWritten;
}
