#include "preview/png_write.h"

#include <cstdint>
#include <exception>

#include <stb/stb_image_write.h>

namespace {

struct PngSink {
    CFile* file;
    std::exception_ptr failure;
};

// stb hands over the whole encoded file in one call. A failure must not unwind through
// stb, which would then never free its buffer: it is kept and raised once stb is done.
void WriteEncoded(void* context, void* data, int size)
{
    auto* sink = static_cast<PngSink*>(context);
    try {
        sink->file->Write(data, static_cast<uint32_t>(size));
    } catch (...) {
        sink->failure = std::current_exception();
    }
}

} // namespace

void WritePng(CFile& file, const PreviewImage& image)
{
    // stb tries all five row filters on every row by default, which took longer than the
    // compression itself; "up" alone made the smallest files of our pictures, as fast.
    constexpr int kFilterUp = 2;
    stbi_write_force_png_filter = kFilterUp;
    PngSink sink = { &file, nullptr };
    const int written = stbi_write_png_to_func(
        WriteEncoded, &sink, image.Width(), image.Height(), 3, image.Data(), image.Width() * 3);
    if (sink.failure)
        std::rethrow_exception(sink.failure);
    if (written == 0)
        AfxThrowMemoryException();
}
