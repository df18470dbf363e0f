#include "studio/face_list_copy.h"

#include <cassert>
#include <charconv>

std::string FaceListClipboardText(const CArray<int32_t>& faces)
{
    std::string text;
    // Seven digits and the line end: models of up to ten million faces without a copy.
    text.reserve(static_cast<std::size_t>(faces.GetSize()) * 9);
    char digits[16];
    for (int32_t i = 0; i < faces.GetSize(); ++i) {
        assert(faces[i] >= 0);
        const std::to_chars_result end
            = std::to_chars(digits, digits + sizeof digits, static_cast<int64_t>(faces[i]) + 1);
        text.append(digits, end.ptr);
        text += "\r\n";
    }
    return text;
}
