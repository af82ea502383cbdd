#pragma once
// The invariant text forms of stored numbers and flags. The player file is shared with other
// programs, so these are written by hand to the byte instead of through the C library's
// locale-dependent printf: bools "True"/"False"; float32 in general format with at most 7
// significant digits (1.234568E+07); double with at most 15 (63839707200.1235); rounding half
// away from zero; NaN, Infinity, -Infinity.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace df::ValueText {

std::string FormatBool(bool v);
std::string FormatInt(int64_t v);
/// General format, at most 7 significant digits.
std::string FormatFloat(float v);
/// General format, at most 15 significant digits.
std::string FormatDouble(double v);
/// General format with `precision` significant digits (1..17).
std::string FormatGeneral(double v, int precision);

/// "True"/"False" in any letter case, white space around allowed.
std::optional<bool> ParseBool(std::string_view s);
/// Decimal digits with an optional leading sign and white space around; nullopt when out of range.
std::optional<int32_t> ParseInt32(std::string_view s);
std::optional<int64_t> ParseInt64(std::string_view s);
/// Sign, digits (thousands commas allowed before the point), point, exponent, white space
/// around; "NaN", "Infinity", "-Infinity". nullopt when malformed or out of range.
std::optional<float> ParseFloat(std::string_view s);
std::optional<double> ParseDouble(std::string_view s);

}  // namespace df::ValueText
