/*
 * Turns the number that opens a list line into a face index.
 */
#include "studio/face_selection.h"

#include <limits>

int32_t FaceOfListLine(const std::string& line)
{
    if (line.empty() || line[0] < '0' || line[0] > '9')
        return -1;
    int64_t number = 0;
    for (const char c : line) {
        if (c == '(')
            break;
        // Separators are skipped: "1,234 (note)" reads as 1234 and returns 1233.
        if (c < '0' || c > '9')
            continue;
        number = number * 10 + (c - '0');
        // Checked after each digit, so the 64-bit sum cannot overflow.
        if (number > std::numeric_limits<int32_t>::max())
            return -1;
    }
    return number >= 1 ? static_cast<int32_t>(number - 1) : -1;
}
