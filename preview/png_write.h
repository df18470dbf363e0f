// A picture as a PNG file, encoded by stb's image writer.
#pragma once

#include "framework/file.h"
#include "preview/preview_image.h"

// Writes the whole PNG to `file`. Raises the file's failures, and the out-of-memory
// failure when the encoder runs out of memory.
void WritePng(CFile& file, const PreviewImage& image);
