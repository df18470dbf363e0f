// A distance as a user types it (the keep-everything mode's tolerance, on the command line
// and in the window), parsed by one rule for every front end, and distances printed back in
// messages. Both are exact and the same on every platform and in every locale.
#pragma once

#include <string>

enum class DistanceParse {
    kDistance,
    // Empty, not a decimal number, or not a number ("nan").
    kNotANumber,
    // Below zero ("-0" is zero, not negative).
    kNegative,
    // Beyond the largest double ("1e400", "inf").
    kTooLarge,
};

// [p, end): blanks (space, tab) around, then an optional sign, digits with an optional
// point and exponent ("0.0001", "1e-4", "+.5"), correctly rounded; a value below the
// smallest double is 0. `value` is set (never to -0) only for kDistance.
DistanceParse ParseDistance(const char* p, const char* end, double& value);
inline DistanceParse ParseDistance(const std::string& text, double& value)
{
    return ParseDistance(text.data(), text.data() + text.size(), value);
}
// The same, where the user's locale writes its decimal separator as `decimalSeparator`
// ("," or another text; empty or "." changes nothing): that separator is taken in place of
// the point, once, and the point is still taken ("1,5" and "1.5" alike under ","). For the
// window, which takes the user's locale; the command line keeps the point alone.
DistanceParse ParseLocalDistance(
    const std::string& text, const std::string& decimalSeparator, double& value);

// `text` (a number as DistanceText writes it) with its point written as `decimalSeparator`,
// which ParseLocalDistance takes back; unchanged for an empty separator.
std::string WithDecimalSeparator(const std::string& text, const std::string& decimalSeparator);

// The shortest text that reads back as `value` ("0.0001", "1.7976931348623157e+308").
std::string DistanceText(double value);
// `value` to `digits` significant digits (1 to 17), without trailing zeros ("0.00364",
// "3.6e+04").
std::string DistanceText(double value, int digits);
