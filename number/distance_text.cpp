#include "number/distance_text.h"

#include <fast_float/fast_float.h>

#include <cassert>
#include <charconv>
#include <cmath>
#include <system_error>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string Printed(double value, int digits)
{
    // Enough for any double in either form.
    char text[64];
    const std::to_chars_result result
        = std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits);
    assert(result.ec == std::errc());
    return std::string(text, result.ptr);
}

} // namespace

DistanceParse ParseDistance(const char* p, const char* end, double& value)
{
    while (p != end && IsBlank(*p))
        ++p;
    while (end != p && IsBlank(end[-1]))
        --end;
    // The parser takes a minus sign but not a plus.
    const char* start = p != end && *p == '+' && end - p > 1 && p[1] != '-' ? p + 1 : p;
    double parsed = 0.0;
    const fast_float::from_chars_result result = fast_float::from_chars(start, end, parsed);
    // A value beyond the range of a double comes back as an infinity or a zero, flagged as
    // out of range by later versions of the parser.
    if (start == end || result.ptr != end
        || (result.ec != std::errc() && result.ec != std::errc::result_out_of_range))
        return DistanceParse::kNotANumber;
    if (std::isnan(parsed))
        return DistanceParse::kNotANumber;
    if (parsed < 0.0)
        return DistanceParse::kNegative;
    if (std::isinf(parsed))
        return DistanceParse::kTooLarge;
    value = parsed + 0.0;
    return DistanceParse::kDistance;
}

DistanceParse ParseLocalDistance(
    const std::string& text, const std::string& decimalSeparator, double& value)
{
    const std::size_t at = decimalSeparator.empty() || decimalSeparator == "."
        ? std::string::npos
        : text.find(decimalSeparator);
    // A number has one separator at most, either form: a point beside the locale's one, or
    // the locale's twice, is no number.
    if (at == std::string::npos || text.find('.') != std::string::npos
        || text.find(decimalSeparator, at + decimalSeparator.size()) != std::string::npos)
        return ParseDistance(text, value);
    std::string pointed = text;
    pointed.replace(at, decimalSeparator.size(), ".");
    return ParseDistance(pointed, value);
}

std::string WithDecimalSeparator(const std::string& text, const std::string& decimalSeparator)
{
    const std::size_t at = text.find('.');
    if (at == std::string::npos || decimalSeparator.empty())
        return text;
    return text.substr(0, at) + decimalSeparator + text.substr(at + 1);
}

std::string DistanceText(double value)
{
    // The digits of the shortest text that reads back, laid out as printf's %g lays them
    // ("0.0001" rather than the shortest "1e-04").
    char text[64];
    const std::to_chars_result result
        = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    assert(result.ec == std::errc());
    int digits = 0;
    for (const char* p = text; p != result.ptr && *p != 'e'; ++p)
        digits += *p >= '0' && *p <= '9' ? 1 : 0;
    return Printed(value, digits);
}

std::string DistanceText(double value, int digits)
{
    assert(digits >= 1 && digits <= 17);
    return Printed(value, digits);
}
