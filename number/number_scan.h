// Number scanning for the reader's two line formats, "%*s%f%f%f" and
// "%*s%d/%d%d/%d%d/%d%d/%d", with the legacy formatted-input rules the files were written
// against: decimal only (no inf/nan/hex), at most 349 characters after the sign, an
// exponent letter consumed even without digits, nearest float with exact halfway cases
// going toward zero, and integers wrapping modulo 2^32.
//
// Everything works on [p, end) byte ranges and never reads at or past `end`.
#pragma once

#include <cstdint>

// The white-space set of the formatted-input functions: blank, \t, \n, \v, \f, \r.
inline bool IsScanSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// "%f": skips white space, reads one number and stores the nearest float in `out`.
// Returns the position after the consumed text, or nullptr (out untouched) when no
// number starts there. Typical coordinates take a fast path; the few that lie too close
// to a halfway point for it to decide go through ScanFloatExact.
//
// Rounding is exact for every input, whatever its number of digits: the value of the
// whole digit string decides, exact halves going to the float nearer zero. The same rule
// holds below the smallest float (up to and including half of 2^-149 gives a zero of the
// number's sign, anything above gives 2^-149) and at the top, where 2^128 counts as the
// float after FLT_MAX: values up to and including 2^128 - 2^103 give FLT_MAX, larger ones
// an infinity of the number's sign.
const char* ScanFloat(const char* p, const char* end, float& out);
// Same contract, always through exact big-integer arithmetic: the reference the fast
// path is tested against.
const char* ScanFloatExact(const char* p, const char* end, float& out);

// "%d": skips white space, reads an optionally signed decimal integer accumulated modulo
// 2^32 and negated for a leading minus. nullptr (out untouched) when no digit follows.
const char* ScanInt(const char* p, const char* end, int32_t& out);
// Same contract, one digit at a time: the reference for ScanInt's shortcut.
const char* ScanIntExact(const char* p, const char* end, int32_t& out);

// Callers pass the line up to its first zero byte, where the formatted-input functions
// stop; inside the range a zero byte is just another non-blank character. A missing
// keyword (blank or empty line) stores nothing.
//
// "%*s%f%f%f": skips the keyword, then stores up to three floats into out[0..2].
// Returns how many were stored; the others keep their values.
int ScanKeywordFloats(const char* p, const char* end, float out[3]);

// "%*s%d/%d%d/%d%d/%d%d/%d": skips the keyword, then stores up to eight integers into
// out[0..7]. Returns how many were stored; the others keep their values.
int ScanKeywordFacePairs(const char* p, const char* end, int32_t out[8]);
