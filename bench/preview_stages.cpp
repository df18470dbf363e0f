// StageTimes what --preview adds to a conversion, stage by stage, on one sculpt / UV-source
// pair, and prints Markdown table rows (medians of several runs).
//
// With --view WxH, also the window's redraw of the model turned at that picture size
// (what one step of a drag costs once the mouse lets go) and at half of it (the coarser
// picture drawn while the model turns), on every core and on one.
//
//   veltrano-preview-stages [--reps N] [--size WxH] [--view WxH] SCULPT.obj UV.obj OUT.obj
//       PICTURE.png
#include "bench/stage_timer.h"
#include "framework/chunk_pool.h"
#include "framework/file.h"
#include "framework/save_file.h"
#include "framework/thread_count.h"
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

// The flush puts each row into a redirected stdout as soon as it is printed.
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
    int viewWidth = 0;
    int viewHeight = 0;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--reps") == 0 && i + 1 < argc)
            reps = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc)
            std::sscanf(argv[++i], "%dx%d", &width, &height);
        else if (std::strcmp(argv[i], "--view") == 0 && i + 1 < argc)
            std::sscanf(argv[++i], "%dx%d", &viewWidth, &viewHeight);
        else
            paths.emplace_back(argv[i]);
    }
    if (paths.size() != 4 || reps < 1) {
        std::fputs("usage: veltrano-preview-stages [--reps N] [--size WxH] [--view WxH] "
                   "SCULPT.obj UV.obj OUT.obj PICTURE.png\n",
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
    Print(size, "model panel (front and back, every core)", modelPanel);
    Print(size, "PNG encode and save", png);
    Print(size, "whole preview, in process", whole);

    if (viewWidth >= kPreviewMinSide && viewHeight >= kPreviewMinSide) {
        // As the window redraws: the pool and the projected corners kept between drawings,
        // the model turned a little further each time.
        PreviewView view;
        view.pitch = 0.3;
        for (const int threads : { ThreadCount(), 1 }) {
            CChunkPool pool(threads);
            ModelPanelScratch scratch;
            for (const int divide : { 1, 2 }) {
                const int w = viewWidth / divide;
                const int h = viewHeight / divide;
                view.coarseEvery = divide == 1 ? 1 : CoarseEvery(preview.FaceCount(), w, h);
                const StageTimes redraw = MedianTimes(reps, [&] {
                    view.yaw += 0.05;
                    PreviewImage picture(w, h, kBackground);
                    // The layout stays as it was while only the model turns.
                    RenderPreview(preview, picture, view, pool, &scratch, false);
                });
                const std::string what = std::string("window redraw turned, ") + std::to_string(w)
                    + "x" + std::to_string(h) + (divide == 1 ? " (at rest)" : " (while turning)")
                    + ", the model views" + ", " + std::to_string(threads)
                    + (threads == 1 ? " thread" : " threads");
                Print(size, what.c_str(), redraw);
            }
        }
    }
    return 0;
}
