// Framing: the zoom and pan that bring some faces to the middle of the model views.
#pragma once

#include "preview/preview_input.h"
#include "preview/preview_view.h"

#include <cstdint>
#include <vector>

// `view` with its zoom and pan set so that the box around `faces` (0-based numbers; those
// that are not faces of the input are passed over) fills the front view of a picture of
// width x height, as turned as `view` is, its middle at the centre (and so what the model
// turns about); the back view, mirrored, shows the same. The box
// is taken at least a 24th of the model's so that a face smaller than a pixel shows with
// what lies around it. With no face given, or none with a finite corner, the whole model:
// zoom 1, no pan. Sizes within the picture's limits (preview_render.h).
PreviewView FrameFaces(const PreviewInput& input, PreviewView view,
    const std::vector<int32_t>& faces, int32_t width, int32_t height);
