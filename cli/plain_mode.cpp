// The dialog's path: load the sculpt mesh, load the UV-source mesh, save the merged mesh.
#include "cli/modes.h"

#include "cli/preview_option.h"

#include "framework/side_task.h"
#include "mesh/obj_mesh.h"
#include "transfer/match_report.h"
#include "transfer/obj_writer.h"
#include "transfer/uv_merge.h"
#include "ui/failed_text.h"

#include <cstdio>
#include <string>

namespace {

int Failed(const char* step, const std::string& path)
{
    std::fprintf(stderr, "%s\n%s failed: %s\n", kFailedText, step, path.c_str());
    return kExitFailed;
}

} // namespace

int RunPlainMode(const CliOptions& options)
{
    const std::string& sculptPath = options.paths[0];
    const std::string& uvPath = options.paths[1];
    const std::string& outPath = options.paths[2];
    CObjMesh sculpt;
    CObjMesh uvSource;
    // The two files are independent until the merge, so the UV source loads on a second
    // core meanwhile. Anything that goes wrong there is retried after the sculpt load, in
    // the dialog's order: the two loads can collide where the platform opens files
    // exclusively (one file given as both inputs on Windows), and running both at once
    // needs more memory than one after the other.
    bool uvLoaded = false;
    // The merge reads positions from the sculpt mesh alone, texture coordinates from the
    // UV source alone.
    const ObjLoadParts uvParts = ObjLoadParts::withoutPositions;
    const ObjLoadParts sculptParts = ObjLoadParts::withoutTexCoords;
    CSideTask uvLoader([&] { uvLoaded = uvSource.LoadObjFile(uvPath, uvParts); });
    bool sculptLoaded = sculpt.LoadObjFile(sculptPath, sculptParts);
    // A failure there is not reported: the load is simply done again below.
    uvLoader.Join();
    if (!sculptLoaded) {
        // The UV load may have held the same file: once more, in the dialog's order.
        uvSource.Clear();
        uvLoaded = false;
        sculptLoaded = sculpt.LoadObjFile(sculptPath, sculptParts);
    }
    if (!sculptLoaded)
        return Failed("loading the sculpt mesh", sculptPath);
    if (!uvLoaded && !uvSource.LoadObjFile(uvPath, uvParts))
        return Failed("loading the UV-source mesh", uvPath);
    MergeSummary summary;
    CArray<int32_t> partners;
    if (!options.reportPath.empty() || !options.previewPath.empty())
        summary.partners = &partners;
    if (!SaveMergedObj(sculpt, uvSource, outPath, kFaceMatchTolerance, &summary))
        return Failed("saving the merged mesh", outPath);
    if (!options.reportPath.empty()
        && !SavePlainReport(
            options.reportPath, partners, uvSource.m_faces.GetCount(), kFaceMatchTolerance))
        return Failed("saving the report", options.reportPath);
    if (!options.previewPath.empty()
        && !SavePlainPreview(options.previewPath, options.previewWidth, options.previewHeight,
            sculpt, uvSource, partners))
        return Failed("saving the preview", options.previewPath);
    std::fprintf(SummaryStream(options),
        "%s: %d positions, %d texture coordinates, %d faces, %d of them with UVs from %s\n",
        outPath.c_str(), summary.positions, summary.texCoords, summary.faces, summary.matchedFaces,
        uvPath.c_str());
    return kExitWritten;
}
