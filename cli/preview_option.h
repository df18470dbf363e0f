// The command line's picture of the result: --preview FILE.png [--preview-size WxH].
#pragma once

#include "framework/array.h"
#include "mesh/obj_mesh.h"

#include <cstdint>
#include <string>
#include <vector>

struct PreviewRequest {
    std::string path; // empty: no picture
    int32_t width;
    int32_t height;
    bool sizeGiven = false;

    PreviewRequest();
    bool Wanted() const { return !path.empty(); }
};

extern const char kPreviewUsage[];

// True for the arguments TakePreviewOption reads (either option, alone or as NAME=VALUE).
bool IsPreviewOption(const char* arg);
// Reads the option at argv[i] and its value (moving i past it when it is the next
// argument). False, with `error` set, for a missing or malformed value.
bool TakePreviewOption(int argc, char** argv, int& i, PreviewRequest& request, std::string& error);
// Once all arguments are read: false, with `error` set, for a size without a picture, or
// a picture that would replace one of the other files of the run.
bool CheckPreviewRequest(
    const PreviewRequest& request, const std::vector<std::string>& paths, std::string& error);

// Draws and saves the picture of a plain conversion, whose save filled `partners`.
// False when the picture could not be written (see SavePreviewPng).
bool SavePlainPreview(const PreviewRequest& request, const CObjMesh& sculpt,
    const CObjMesh& uvSource, const CArray<int32_t>& partners);
