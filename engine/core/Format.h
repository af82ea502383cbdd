#pragma once
// The game's composite formatter for localised texts: "{0}", "{1:00}", "{0:0000}", "{0:f0}",
// "{{" and "}}" for literal braces, an optional alignment "{0,5}". Arguments are integers,
// floats or strings. A malformed format (unclosed brace, bad index, missing argument) never
// throws: it is logged and the format comes back unformatted.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace df {

using FormatArg = std::variant<int64_t, double, std::string>;

std::string FormatArgs(std::string_view format, const std::vector<FormatArg>& args);

namespace detail {
inline FormatArg ToFormatArg(const std::string& s) { return s; }
inline FormatArg ToFormatArg(std::string_view s) { return std::string(s); }
inline FormatArg ToFormatArg(const char* s) { return std::string(s ? s : ""); }
// A float goes in as the double of its own shortest digits, so 0.1f shows "0.1" and not the
// widened 0.10000000149011612.
FormatArg ToFormatArg(float v);
inline FormatArg ToFormatArg(double v) { return v; }
template <class T>
  requires std::is_integral_v<T>
FormatArg ToFormatArg(T v) {
  return static_cast<int64_t>(v);
}
}  // namespace detail

/// Format("Level {0}", 7) == "Level 7"; Format("Level{0:0000}", 7) == "Level0007".
template <class... A>
std::string Format(std::string_view format, const A&... args) {
  return FormatArgs(format, {detail::ToFormatArg(args)...});
}

/// One value with a format specifier ("0000", "00", "f0", "F2", "D3", "N0", "#.##").
std::string FormatValue(const FormatArg& arg, std::string_view pattern);

}  // namespace df
