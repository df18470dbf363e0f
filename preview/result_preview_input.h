// The picture's input for a written conversion of either mode.
#pragma once

#include "conversion/conversion.h"
#include "preview/preview_input.h"

// Fills `input` from `result`, which must be Written(). Raises (out of memory).
void BuildResultPreviewInput(const CConversionResult& result, PreviewInput& input);
