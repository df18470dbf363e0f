// Saving the picture of a result, under the same rules as every file the programs write.
#pragma once

#include "preview/preview_input.h"

#include <cstdint>
#include <string>

// Draws the picture at width x height (within the limits of preview_render.h) and saves
// it as a PNG at `path`, written beside and then put in place. False when the file could
// not be created or put in place (whatever stood at `path` is then as it was); write,
// flush and close failures raise CFileException naming `path`.
bool SavePreviewPng(
    const PreviewInput& input, const std::string& path, int32_t width, int32_t height);
