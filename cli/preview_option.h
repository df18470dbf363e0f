// The command line's picture of the result: --preview FILE.png [--preview-size WxH].
#pragma once

#include "conversion/conversion.h"

#include <cstdint>
#include <string>

// "WIDTHxHEIGHT", decimal digits only, each side within the picture's limits.
bool ParsePreviewSize(const std::string& text, int32_t& width, int32_t& height);

// Draws and saves the picture of a written result. False when it could not be written
// (see SavePreviewPng).
bool SaveResultPreview(
    const CConversionResult& result, const std::string& path, int32_t width, int32_t height);
