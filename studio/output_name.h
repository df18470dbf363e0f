// The names the window proposes from a path it has: the output beside the sculpt, and the
// folder and stem the Save As requests start from. Portable.
#pragma once

#include <string>

// The output proposed for a sculpt: "NAME-uv.obj" beside it ("" for no sculpt).
std::string ProposedOutputPath(const std::string& sculptPath);
// The folder of a path, without its last separator ("" when it has none).
std::string FolderOf(const std::string& path);
// The file name of a path without its extension.
std::string StemOf(const std::string& path);
