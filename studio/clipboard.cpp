/*
 * Copies text to the Windows clipboard through a movable global memory block.
 */
#include "studio/clipboard.h"

#include "framework/win32_text.h"

#include <cstring>

bool CopyTextToClipboard(HWND owner, const std::string& text)
{
    // Converted before the clipboard is opened, so a throw here cannot leave it open.
    const std::wstring wide = AfxWide(text);
    // Counts the terminating null that CF_UNICODETEXT needs: "ab" takes 6 bytes.
    const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
    if (!::OpenClipboard(owner))
        return false;
    bool copied = false;
    if (::EmptyClipboard()) {
        if (HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes)) {
            if (void* data = ::GlobalLock(memory)) {
                std::memcpy(data, wide.c_str(), bytes);
                ::GlobalUnlock(memory);
                // The clipboard owns the memory once it has taken it.
                copied = ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
            }
            // Still ours to free, whether the lock or the handover failed.
            if (!copied)
                ::GlobalFree(memory);
        }
    }
    ::CloseClipboard();
    return copied;
}
