// StageTimes what --preview adds to a conversion, stage by stage, on one sculpt / UV-source
// pair, and prints Markdown table rows (medians of several runs).
//
//   veltrano-preview-stages [--reps N] [--size WxH] SCULPT.obj UV.obj OUT.obj PICTURE.png
#include "bench/stage_timer.h"
#include "framework/file.h"
#include "framework/save_file.h"
#include "mesh/obj_mesh.h"
#include "preview/model_panel.h"
#include "preview/plain_preview_input.h"
#include "preview/png_write.h"
#include "preview/preview_palette.h"
#include "preview/preview_render.h"
#include "preview/preview_save.h"
#include "preview/uv_panel.h"
#include "transfer/merged_save.h"
#include "transfer/uv_merge.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Print(const std::string& size, const char* stage, StageTimes times)
{
    std::printf("| %s | %s | %.3f | %.3f |\n", size.c_str(), stage, times.wall, times.cpu);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    int reps = 5;
    int width = kPreviewDefaultWidth;
    int height = kPreviewDefaultHeight;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--reps") == 0 && i + 1 < argc)
            reps = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc)
            std::sscanf(argv[++i], "%dx%d", &width, &height);
        else
            paths.emplace_back(argv[i]);
    }
    if (paths.size() != 4 || reps < 1) {
        std::fputs("usage: veltrano-preview-stages [--reps N] [--size WxH] SCULPT.obj UV.obj "
                   "OUT.obj PICTURE.png\n",
            stderr);
        return 2;
    }
    CObjMesh sculpt;
    CObjMesh uvSource;
    if (!sculpt.LoadObjFile(paths[0]) || !uvSource.LoadObjFile(paths[1])) {
        std::fputs("cannot load the inputs\n", stderr);
        return 1;
    }
    const std::string size = std::to_string(sculpt.m_faces.GetCount()) + " quads";
    CArray<int32_t> partners;
    MergeSummary summary;
    summary.partners = &partners;
    const StageTimes save = MedianTimes(
        reps, [&] { SaveMergedObj(sculpt, uvSource, paths[2], kFaceMatchTolerance, &summary); });

    const StageTimes input = MedianTimes(reps, [&] {
        PreviewInput preview;
        BuildPlainPreviewInput(sculpt, uvSource, partners, preview);
    });
    PreviewInput preview;
    BuildPlainPreviewInput(sculpt, uvSource, partners, preview);
    const StageTimes uvPanel = MedianTimes(reps, [&] {
        PreviewImage image(width, height, kBackground);
        DrawUvPanel(preview, image, UvPanelRect(width, height));
    });
    const StageTimes modelPanel = MedianTimes(reps, [&] {
        PreviewImage image(width, height, kBackground);
        DrawModelPanel(preview, image, ModelPanelRect(width, height));
    });
    PreviewImage image(width, height, kBackground);
    RenderPreview(preview, image);
    const StageTimes png = MedianTimes(
        reps, [&] { AfxSaveFile(paths[3], [&](CFile& file) { WritePng(file, image); }); });
    const StageTimes whole = MedianTimes(reps, [&] {
        PreviewInput fresh;
        BuildPlainPreviewInput(sculpt, uvSource, partners, fresh);
        SavePreviewPng(fresh, paths[3], width, height);
    });

    Print(size, "save the merged OBJ (for scale)", save);
    Print(size, "preview input from the meshes and partners", input);
    Print(size, "UV panel", uvPanel);
    Print(size, "model panel (front and back, two cores)", modelPanel);
    Print(size, "PNG encode and save", png);
    Print(size, "whole preview, in process", whole);
    return 0;
}
