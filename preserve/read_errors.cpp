/*
 * Builds the message texts the parser and loader store when a read fails. Each function returns a
 * fresh string and keeps no state, so threads parsing different parts can call them at once.
 * Messages about a token pass through one helper that finds where it ends and makes it printable;
 * a bad reference also gets its own number picked out of the corner.
 */
#include "preserve/read_errors.h"

#include "preserve/statement.h"

#include <algorithm>

namespace read_errors {

namespace {

// A token as it may be quoted in a message: at most 40 bytes, control bytes as '?'.
std::string Quoted(const char* p, const char* end)
{
    const char* stop = p;
    while (stop < end && !IsObjBlank(*stop))
        ++stop;
    std::string text(p, std::min<std::size_t>(static_cast<std::size_t>(stop - p), 40));
    for (char& c : text) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
        // letters would turn into '?'.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    }
    // Tests the token's real length, not the cut text's: 40 bytes get no dots, 41 do.
    if (stop - p > 40)
        text += "...";
    return "'" + text + "'";
}

// The `part`-th reference of the face corner at p ("v/vt/vn", each part ending at a slash),
// as written: at most 40 bytes.
std::string ReferenceText(const char* p, const char* end, int part)
{
    // Steps past `part` slashes: in "5//9", part 2 leaves p at "9". Blanks don't stop it, so the
    // corner must hold that many slashes.
    for (; part > 0 && p < end; ++p) {
        if (*p == '/')
            --part;
    }
    const char* stop = p;
    while (stop < end && *stop != '/' && !IsObjBlank(*stop))
        ++stop;
    std::string text(p, std::min<std::size_t>(static_cast<std::size_t>(stop - p), 40));
    if (stop - p > 40)
        text += "...";
    return text;
}

} // namespace

std::string SecondMark(const std::string& keyword)
{
    return "a second byte-order mark (EF BB BF) before the '" + keyword
        + "' of this line hides it; save the file as UTF-8 with one mark at most";
}

std::string WideText(const char* encoding)
{
    return std::string(encoding) + " text; save it as UTF-8 or ASCII";
}

std::string NotReadWhole()
{
    return "the file could not be read whole";
}

std::string TooLong()
{
    return "files of 4 GiB or more are not read";
}

std::string NotANumber(const char* token, const char* end)
{
    return Quoted(token, end) + " is not a number";
}

std::string PositionNumbers(int count)
{
    return "a position needs three numbers, this one has " + std::to_string(count);
}

std::string NoTexCoordNumber()
{
    return "a texture coordinate needs at least one number";
}

std::string NotACorner(const char* token, const char* end)
{
    return Quoted(token, end) + " is not a face corner (v, v/vt, v//vn or v/vt/vn)";
}

std::string ZeroIndex(const char* token, const char* end)
{
    return Quoted(token, end) + " holds the index 0; indices start at 1";
}

// Also used for a well-formed corner that names a normal, such as "1//2".
std::string NotALinePoint(const char* token, const char* end)
{
    return Quoted(token, end) + " is not a line point (v or v/vt)";
}

std::string FaceCorners(int32_t corners)
{
    return "a face needs at least 3 corners, this one has " + std::to_string(corners);
}

std::string LinePoints(int32_t points)
{
    return "a line needs at least 2 points, this one has " + std::to_string(points);
}

std::string BadReference(int64_t ref, int32_t seen, int32_t total, const char* what, int part,
    const char* token, const char* end)
{
    // As written: `ref` is clamped where it is too large to name anything.
    const std::string refText = ReferenceText(token, end, part);
    // Positive references are measured against the whole file, so naming a later item is fine;
    // negative ones count back from this line, so -5 fails when 3 come before.
    if (ref > 0) {
        return Quoted(token, end) + " refers to " + what + " " + refText + ", but the file has "
            + std::to_string(total);
    }
    return Quoted(token, end) + " refers to " + what + " " + refText + ", but only "
        + std::to_string(seen) + " come before this line";
}

} // namespace read_errors
