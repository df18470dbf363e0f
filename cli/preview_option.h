// The command line's picture of the result: --preview FILE.png [--preview-size WxH].
#pragma once

#include "framework/array.h"
#include "mesh/obj_mesh.h"
#include "preserve/match.h"
#include "preserve/mesh.h"

#include <cstdint>
#include <string>

// "WIDTHxHEIGHT", decimal digits only, each side within the picture's limits.
bool ParsePreviewSize(const std::string& text, int32_t& width, int32_t& height);

// Draw and save the picture of each mode's result. False when it could not be written
// (see SavePreviewPng).
bool SavePlainPreview(const std::string& path, int32_t width, int32_t height,
    const CObjMesh& sculpt, const CObjMesh& uvSource, const CArray<int32_t>& partners);
bool SavePreservePreview(const std::string& path, int32_t width, int32_t height,
    const CPolyMesh& sculpt, const CPolyMesh& uv, const CPolyMatch& match);
