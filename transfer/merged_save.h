// The plain mode's save: the faces matched and the merged OBJ file written (obj_writer.h)
// in step, on every thread VELTRANO_THREADS or the machine gives (framework/thread_count.h),
// through the framework's save piece; the same bytes whatever the thread count.
#pragma once

#include "common/progress_relay.h"
#include "framework/array.h"
#include "mesh/obj_mesh.h"

#include <cstdint>
#include <string>

struct MergeSummary {
    int32_t positions = 0;
    int32_t texCoords = 0;
    int32_t faces = 0;
    int32_t matchedFaces = 0;
    // When set, receives for every sculpt face the index of the UV-source face it took
    // its texture indices from, or -1 (for reports and pictures of the result).
    CArray<int32_t>* partners = nullptr;
};

// Merges and writes. False when the output file could not be created (nothing written,
// any file at `path` untouched). Failures of the merge raise first, with no file touched;
// write, flush and close failures raise CFileException naming `path`, and leave any file
// that stood at `path` exactly as it was, with no partial file behind.
bool SaveMergedObj(const CObjMesh& sculpt, const CObjMesh& uvSource, std::string path,
    float tolerance, MergeSummary* summary = nullptr);

// Where the save's two overlapping stages report.
struct MergeSaveMeters {
    CStageMeter match;
    CStageMeter write;
};
// The same, telling `meters` how far the matching (see MatchFaces) and the writing (once
// per chunk of lines) have got. False, with nothing written and any file at `path` as it
// was, also when either meter asks to stop before the output is complete.
bool SaveMergedObj(const CObjMesh& sculpt, const CObjMesh& uvSource, std::string path,
    float tolerance, MergeSummary* summary, const MergeSaveMeters& meters);
