// --preserve: any OBJ in, the sculpt file out as it stands with the UV file's texture
// coordinates in it.
#include "cli/modes.h"

#include "cli/preview_option.h"

#include "preserve/conversion.h"

#include <cstdio>
#include <exception>
#include <string>

// Expects at least three paths: sculpt, UV file and output, in that order. The picture is drawn
// after the output is in place, so kExitFailed can also mean that only the picture failed and the
// converted file exists.
int RunPreserveMode(const CliOptions& options)
{
    PreserveJob job;
    job.sculptPath = options.paths[0];
    job.uvPath = options.paths[1];
    job.outPath = options.paths[2];
    job.tolerance = options.toleranceGiven ? options.tolerance : kPreserveTolerance;
    job.reportPath = options.reportPath;
    job.topology = options.topology;
    PreserveOutcome outcome;
    // The empty control passes neither a progress listener nor a cancel flag.
    RunPreserveConversion(job, {}, outcome);
    // Tested before the general failure check so that the caller receives the original exception,
    // type included, instead of a printed message.
    if (outcome.end.status == ConversionStatus::kRaised)
        std::rethrow_exception(outcome.end.failure);
    if (outcome.end.status != ConversionStatus::kWritten) {
        std::fprintf(stderr, "%s\n", outcome.end.message.c_str());
        return kExitFailed;
    }
    if (!options.previewPath.empty()
        && !SavePreservePreview(options.previewPath, options.previewWidth, options.previewHeight,
            outcome.sculpt, outcome.uv, outcome.match)) {
        std::fprintf(stderr, "%s: cannot be written\n", options.previewPath.c_str());
        return kExitFailed;
    }
    const int32_t faces = outcome.sculpt.FaceCount();
    const CPolyMatch& match = outcome.match;
    std::FILE* summary = SummaryStream(options);
    // With 10 faces, 7 matched and 2 ambiguous this reads "10 faces, 7 of them with UVs from ...,
    // 3 without (2 of those ambiguous)". The line stays open for the optional parts until the
    // newline below.
    std::fprintf(summary, "%s: %d faces, %d of them with UVs from %s, %d without",
        job.outPath.c_str(), faces, match.m_matched, job.uvPath.c_str(), faces - match.m_matched);
    if (match.m_ambiguous > 0)
        std::fprintf(summary, " (%d of those ambiguous)", match.m_ambiguous);
    if (options.topology) {
        const TopologyOutcome& topology = outcome.topology;
        std::fprintf(summary,
            "; %d matched by position, %d under the transform, %d through the mesh",
            topology.byPosition, topology.byTransform, topology.byMesh);
    }
    std::fprintf(summary, "\n");
    return kExitWritten;
}
