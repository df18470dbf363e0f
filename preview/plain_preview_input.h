// The picture's input for the plain mode, from the two meshes and the partner list the
// save produced.
#pragma once

#include "preview/preview_input.h"

// Positions are the sculpt's and texture coordinates the UV source's, as in the merged
// file; each face has the corners the merged file writes for it. A matched face carries
// the texture indices it was written with; an unmatched face carries none, since the ones
// it keeps are the sculpt's own numbering and point at nothing meaningful in the UV
// source's list. `partners` holds one entry per sculpt face (a UV-source face or -1).
void BuildPlainPreviewInput(const CObjMesh& sculpt, const CObjMesh& uvSource,
    const CArray<int32_t>& partners, PreviewInput& input);
