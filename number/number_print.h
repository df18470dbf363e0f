// Number printing for the merged OBJ: "%6.6f" of a float widened to double and "%d",
// with the legacy conversion rules the output format was defined by: rounding to 17
// significant digits first (the 18th digit decides, 5 rounds away from zero), then to six
// decimals (5 rounds away from zero); digits past the 17th printed as zeros; no sign on
// zero of either sign; "1.#INF00" / "-1.#INF00" for infinities. A NaN (the reader never
// makes one) is quiet once widened; it prints "1.#QNAN0" when positive, "-1.#IND00" when it
// is the negative NaN with an empty payload (the "indefinite" one x86 arithmetic produces),
// and "-1.#QNAN0" for any other negative NaN. The output never depends on the platform's
// C library or locale.
#pragma once

#include <cstdint>

// Longest "%6.6f" text of any float: "-340282346638528860000000000000000000000.000000".
constexpr int kMaxFixed6Chars = 47;

// Writes the text at `out` (no terminating zero, at most kMaxFixed6Chars bytes) and
// returns the position after it. Values below 2^33 take a 64-bit integer path; larger
// ones, infinities and NaNs share the exact path.
char* FormatFixed6(float value, char* out);
// Same contract through exact big-integer arithmetic; the reference for FormatFixed6.
char* FormatFixed6Exact(float value, char* out);

// "%d"; at most 11 characters.
char* FormatInt(int32_t value, char* out);
// "%u"; at most 10 characters.
char* FormatUnsigned(uint32_t value, char* out);
