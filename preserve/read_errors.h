// The words of the keep-everything reader's errors, each about the statement at hand (the
// reader puts FILE:LINE before them). Tokens are quoted as written, cut at 40 bytes with
// "..." after, control bytes shown as '?'. `token` points into [token, end), the statement
// after it; each token ends at a blank or at `end`.
#pragma once

#include <cstdint>
#include <string>

namespace read_errors {

// The file as a whole.
std::string WideText(const char* encoding);
std::string NotReadWhole();
std::string TooLong();
// A second byte-order mark at the start, before the statement `keyword` of line 1.
std::string SecondMark(const std::string& keyword);

std::string NotANumber(const char* token, const char* end);
std::string PositionNumbers(int count);
std::string NoTexCoordNumber();
std::string NotACorner(const char* token, const char* end);
std::string ZeroIndex(const char* token, const char* end);
std::string NotALinePoint(const char* token, const char* end);
std::string FaceCorners(int32_t corners);
std::string LinePoints(int32_t points);
// A reference that names nothing: its `part`-th reference (0 vertex, 1 texture, 2 normal),
// `ref` as read, names one of `total` items of the kind `what`, `seen` of them before the
// line.
std::string BadReference(int64_t ref, int32_t seen, int32_t total, const char* what, int part,
    const char* token, const char* end);

} // namespace read_errors
