// Either mode: the dialog's three steps (load the sculpt mesh, load the UV-source mesh,
// save the merged mesh) or, with --preserve, the sculpt file as it stands with the UV
// file's texture coordinates in it.
#include "cli/conversion_mode.h"

#include "cli/preview_option.h"
#include "conversion/conversion.h"
#include "conversion/failure_text.h"
#include "framework/program_text.h"
#include "framework/save_file.h"

#include <cstdio>
#include <exception>

namespace {

int Failed(ConversionMode mode, const ConversionEnd& end)
{
    AfxPrintf(stderr, "%s\n", FailureText(mode, end).c_str());
    // A refused job is the command line asking for what cannot be done.
    return end.kind == FailureKind::kRefused ? kExitUsage : kExitFailed;
}

void PrintSummary(
    const CliOptions& options, const ConversionJob& job, const ConversionCounts& counts)
{
    std::FILE* summary = SummaryStream(options);
    if (job.mode == ConversionMode::kPlain) {
        AfxPrintf(summary,
            "%s: %d positions, %d texture coordinates, %d faces, %d of them with UVs from %s\n",
            job.outPath.c_str(), counts.positions, counts.texCoords, counts.faces, counts.matched,
            job.uvPath.c_str());
        return;
    }
    AfxPrintf(summary, "%s: %d faces, %d of them with UVs from %s", job.outPath.c_str(),
        counts.faces, counts.matched, job.uvPath.c_str());
    if (counts.split > 0)
        AfxPrintf(summary, " (%d of those from faces it split)", counts.split);
    AfxPrintf(summary, ", %d without", counts.unmatched);
    if (counts.ambiguous > 0)
        AfxPrintf(summary, " (%d of those ambiguous)", counts.ambiguous);
    if (counts.followed) {
        AfxPrintf(summary, "; %d matched by position, %d under the transform, %d through the mesh",
            counts.byPosition, counts.byTransform, counts.byMesh);
    }
    AfxPrintf(summary, "\n");
}

} // namespace

int RunConversionMode(const CliOptions& options)
{
    ConversionJob job;
    job.mode = options.preserve ? ConversionMode::kPreserve : ConversionMode::kPlain;
    job.sculptPath = options.paths[0];
    job.uvPath = options.paths[1];
    job.outPath = options.paths[2];
    if (options.toleranceGiven)
        job.tolerance = options.tolerance;
    job.toleranceGiven = options.toleranceGiven;
    job.reportPath = options.reportPath;
    job.topology = options.topology;
    job.markUnmatched = options.markUnmatched;
    CConversionResult result;
    RunConversion(job, {}, result);
    const ConversionEnd& end = result.End();
    if (end.status == ConversionStatus::kRaised) {
        if (end.reason.empty())
            std::rethrow_exception(end.failure);
        // The failure's own text as main prints it, then where it comes from.
        AfxPrintf(stderr, "%s\n%s\n", end.message.c_str(), end.reason.c_str());
        return kExitRaised;
    }
    if (end.status != ConversionStatus::kWritten)
        return Failed(job.mode, end);
    if (!options.previewPath.empty()
        && !SaveResultPreview(
            result, options.previewPath, options.previewWidth, options.previewHeight))
        return Failed(job.mode,
            SaveFailedEnd(
                job.mode, ConversionFile::kPreview, options.previewPath, AfxSaveRefusal()));
    PrintSummary(options, job, result.Counts());
    return kExitWritten;
}
