/*
 * Runs the matching as a side task while the caller writes the head and then each range of faces
 * as it settles. The settled count is the link between them.
 */
#include "common/face_pipeline.h"

#include "common/settled_faces.h"
#include "framework/side_task.h"

#include <cassert>
#include <exception>

namespace {

// Writes faces as they settle, until all are written; false when a write or the matching
// stopped.
bool WriteAsSettled(CSettledFaces& settled, int32_t faces, const PipelineWrite& write)
{
    // If 100 and then 250 faces are ready, the calls are write(0, 100) and write(100, 250).
    for (int32_t written = 0; written < faces;) {
        const int32_t ready = settled.WaitBeyond(written);
        if (ready < 0)
            return false;
        assert(ready > written && ready <= faces);
        if (!write(written, ready))
            return false;
        written = ready;
    }
    return true;
}

} // namespace

bool RunFacePipeline(
    int32_t faces, const PipelineMatch& match, const PipelineHead& head, const PipelineWrite& write)
{
    CSettledFaces settled;
    bool matched = false;
    CSideTask matcher([&] {
        try {
            matched = match(settled);
        } catch (...) {
            // Wakes a writer waiting for faces that will not come.
            settled.Abandon();
            throw;
        }
        if (matched)
            settled.Settled(faces);
        else
            settled.Abandon();
    });
    bool written = false;
    std::exception_ptr writeFailure;
    try {
        written = head() && WriteAsSettled(settled, faces, write);
    } catch (...) {
        // Held back so that the matching is finished with first, and its own failure, if any, is
        // raised instead.
        writeFailure = std::current_exception();
    }
    matcher.Rethrow();
    if (writeFailure)
        std::rethrow_exception(writeFailure);
    return written && matched;
}
