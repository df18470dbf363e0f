/*
 * Hands a written conversion to the preview builder of its own mode, preserve or plain.
 */
#include "preview/result_preview_input.h"

#include "preview/plain_preview_input.h"
#include "preview/preserve_preview_input.h"

#include <cassert>

void BuildResultPreviewInput(const CConversionResult& result, PreviewInput& input)
{
    assert(result.Written());
    if (const PreserveOutcome* preserve = result.Preserve()) {
        const CArray<FaceSource>& sources = preserve->topology.sources;
        // The sources go along only when their count equals the face count; otherwise null is
        // passed.
        BuildPreservePreviewInput(preserve->sculpt, preserve->uv, preserve->match, input,
            sources.GetCount() == preserve->sculpt.FaceCount() ? &sources : nullptr);
        return;
    }
    // A written result without a preserve outcome must hold a plain one; the dereference relies on
    // it.
    const PlainOutcome& plain = *result.Plain();
    BuildPlainPreviewInput(plain.sculpt, plain.uvSource, plain.partners, input);
}
