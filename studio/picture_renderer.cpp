/*
 * Passes drawing requests from the window's thread to the worker through a single slot guarded by
 * m_lock, where a newer request overwrites one not yet drawn. Request fills the slot and posts
 * Draw unless one is already queued. Draw copies the slot, renders without holding the lock, and
 * publishes only if the generation it copied is still current. The posted message carries no data,
 * so the window collects the outcome with Take.
 */
#include "studio/picture_renderer.h"

#include "framework/thread_count.h"
#include "preview/face_frame.h"
#include "preview/preview_render.h"

#include <algorithm>
#include <utility>

int32_t PictureSide(int areaSide)
{
    return std::clamp<int32_t>(areaSide, kPreviewMinSide, kPreviewMaxSide);
}

CPictureRenderer::CPictureRenderer(CWorkerThread& worker, HWND window, UINT readyMessage)
    : m_worker(worker)
    , m_hWnd(window)
    , m_readyMessage(readyMessage)
{
}

void CPictureRenderer::Request(
    std::shared_ptr<CStudioRun> run, int width, int height, PictureRequest request)
{
    bool post = false;
    const bool none = run == nullptr;
    std::shared_ptr<CStudioRun> dropped;
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        // A result let go is freed outside the lock, and mostly on the worker (which holds
        // it while drawing).
        dropped = std::exchange(m_run, std::move(run));
        m_width = width;
        m_height = height;
        m_request = std::move(request);
        // Marks a drawing already under way as outdated; Draw compares this number before it
        // publishes.
        ++m_generation;
        m_ready = Ready::kNothing;
        m_bitmap = PictureBitmap {};
        if (m_run && !m_bQueued) {
            m_bQueued = true;
            post = true;
        }
    }
    if (post)
        m_worker.Post([this] { Draw(); });
    // The projected corners of a dense model are as large as its positions.
    if (none)
        m_worker.Post([this] {
            // Draw uses these without the lock, so they are emptied by a task on the same worker,
            // never from here.
            m_scratch = ModelPanelScratch {};
            m_uvKeep = UvPanelKeep {};
        });
}

CPictureRenderer::Ready CPictureRenderer::Take(PictureBitmap& bitmap)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    // Taking resets the state, so a second call, or a message left over from a replaced request,
    // gets kNothing.
    const Ready ready = std::exchange(m_ready, Ready::kNothing);
    if (ready == Ready::kDrawn)
        bitmap = std::move(m_bitmap);
    m_bitmap = PictureBitmap {};
    return ready;
}

void CPictureRenderer::Draw()
{
    for (;;) {
        std::shared_ptr<CStudioRun> run;
        int width = 0;
        int height = 0;
        PictureRequest request;
        uint64_t generation = 0;
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            // The run may have been withdrawn after Draw was posted. Clearing the flag lets the
            // next Request post again.
            if (!m_run) {
                m_bQueued = false;
                return;
            }
            run = m_run;
            width = m_width;
            height = m_height;
            request = m_request;
            generation = m_generation;
        }
        PictureBitmap bitmap;
        Ready ready = Ready::kDrawn;
        try {
            run->EnsurePicture();
            if (!m_pool)
                m_pool = std::make_unique<CChunkPool>(ThreadCount());
            const PreviewInput& input = run->PictureInput();
            PreviewView view = request.view;
            if (request.frame)
                view = FrameFaces(
                    input, view, view.selected, PictureSide(width), PictureSide(height));
            // For a 1200 x 800 area a coarse drawing is asked for at 600 x 400, before clamping.
            const int divide = request.coarse ? 2 : 1;
            if (request.coarse)
                view.coarseEvery = CoarseEvery(
                    input.FaceCount(), PictureSide(width / 2), PictureSide(height / 2));
            bitmap = DrawPictureBitmap(input, PictureSide(width / divide),
                PictureSide(height / divide), view, *m_pool, &m_scratch, &m_uvKeep);
            bitmap.coarse = request.coarse;
        } catch (...) {
            ready = Ready::kFailed;
        }
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            // m_bQueued is still true here, so the newer Request posted nothing and relies on this
            // loop to draw it.
            if (generation != m_generation)
                continue;
            m_ready = ready;
            m_bitmap = std::move(bitmap);
            m_bQueued = false;
        }
        ::PostMessageA(m_hWnd, m_readyMessage, 0, 0);
        return;
    }
}
