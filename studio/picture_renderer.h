// Draws the picture of a result on the window's worker thread, at the size the picture
// area has and as the user turned and zoomed it, on every core: drawing a dense model takes
// longer than the window may keep a message waiting. One drawing at a time; when another
// was asked for meanwhile, once more for the latest request only. The window learns of a
// finished drawing through its own message.
#pragma once

#include "framework/gui/win32.h"
#include "framework/gui/worker_thread.h"
#include "studio/picture_bitmap.h"
#include "studio/studio_run.h"

#include <cstdint>
#include <memory>
#include <mutex>

// The side a picture is drawn at for an area side: the renderer's limits.
int32_t PictureSide(int areaSide);

// How a picture is asked for: the view; whether at half the size, quicker while the model
// is being turned; whether framed around the view's selected faces first (FrameFaces).
struct PictureRequest {
    PreviewView view;
    bool coarse = false;
    bool frame = false;
};

class CPictureRenderer {
public:
    // `worker` must outlive every drawing asked for: the window joins it first.
    CPictureRenderer(CWorkerThread& worker, HWND window, UINT readyMessage);

    // Window's thread: draws `run`'s picture (nullptr: none any more, which lets the
    // result go) for an area of width x height, clamped to the renderer's limits.
    void Request(
        std::shared_ptr<CStudioRun> run, int width, int height, PictureRequest request = {});

    enum class Ready { kNothing, kDrawn, kFailed };
    // Window's thread, on the ready message: the drawing for the latest request, when it
    // is there (kDrawn fills `bitmap`).
    Ready Take(PictureBitmap& bitmap);

private:
    void Draw();

    CWorkerThread& m_worker;
    HWND m_hWnd;
    UINT m_readyMessage;

    std::mutex m_lock;
    std::shared_ptr<CStudioRun> m_run;
    int m_width = 0;
    int m_height = 0;
    PictureRequest m_request;
    uint64_t m_generation = 0;
    bool m_bQueued = false;
    Ready m_ready = Ready::kNothing;
    PictureBitmap m_bitmap;

    // The worker's own: threads and memory kept from one drawing to the next.
    std::unique_ptr<CChunkPool> m_pool;
    ModelPanelScratch m_scratch;
    UvPanelKeep m_uvKeep;
};
