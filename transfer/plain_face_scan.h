// The first face line the plain mode cannot take, found after the fact for the message
// that follows the plain mode's bare "An invalid argument was encountered.": the dialog's
// matching raises at a face whose four corners it cannot look up, and says nothing of
// where. Read on the failure path only, line by line as the plain reader reads them.
#pragma once

#include <cstdint>
#include <string>

struct PlainFaceSpot {
    // 0 when every face line can be taken (the failure came from elsewhere).
    uint64_t line = 0;
    // The line as written, cut at 40 bytes with "..." after.
    std::string text;
    // What is wrong with it, in a user's words: "a face of 3 corners", "a face without UVs",
    // "a face naming vertex 9, which the sculpt (with its 4 vertices) does not have".
    std::string fault;
};

// The first face line of the file at `path` that the plain reader turns into a face with
// a corner whose vertex index is not one of `positions` (a triangle, a "v//vn" corner, an
// index beyond the sculpt's positions). Raises CFileException on read faults.
PlainFaceSpot FindFirstUntakableFace(const std::string& path, int32_t positions);

// The first such face of either file, the sculpt looked at first: `path` is the file's
// (empty when neither holds one), `inSculpt` whether it is the sculpt.
struct UntakableFace {
    std::string path;
    bool inSculpt = false;
    PlainFaceSpot spot;
};
UntakableFace FindUntakableFace(
    const std::string& sculptPath, const std::string& uvPath, int32_t positions);

// "FILE:LINE: the plain mode takes faces of four v/vt corners, each naming one of the
// sculpt's N positions, not 'f 1 2 3'; --preserve reads any OBJ"; empty when `face` names
// no file.
std::string DescribeUntakableFace(const UntakableFace& face, int32_t positions);
