// Decimal text of values held in whole millionths, as the test-data generator writes its
// positions and texture coordinates in the forms other programs print: no float is
// involved, so the text is exactly the value (or its rounding where fewer places are
// printed). Each writes at `out` (no terminating zero, at most 24 bytes) and returns the
// position after it.
#pragma once

#include <cstdint>

// "%.6f" of micros / 10^6.
char* FormatMillionths6(int32_t micros, char* out);

// "%.4f" of micros / 10^6, the fifth decimal rounding half away from zero, as programs that
// print four decimals do; a negative value keeps its sign when it rounds to zero.
char* FormatMillionths4(int32_t micros, char* out);

// The same decimal value with trailing zeros dropped ("0.5", "-2", "0"), and magnitudes below
// 0.01 in exponent form ("1.234e-03"), as programs that print with %g do.
char* FormatMillionthsShort(int32_t micros, char* out);
