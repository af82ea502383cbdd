/*
 * Turns a format and its arguments into text. FormatArgs copies the literal parts, cuts each
 * {index,alignment:pattern} item apart and pads what FormatValue returns for it. FormatValue
 * chooses by argument type first and pattern second, and hands whatever is not F, D or N to
 * CustomPattern. Rounding to a number of decimals happens in Fixed, whose digits Grouped and
 * CustomPattern then edit as text.
 */
#include "engine/core/Format.h"

#include <charconv>
#include <cmath>

#include "engine/core/Log.h"

namespace df {
namespace {

// Far wider than any label, small enough that a hostile translation cannot claim gigabytes.
constexpr int MAX_ALIGNMENT = 1000;
// As many digits as a double can show, and then some.
constexpr int MAX_PRECISION = 99;

std::string Shortest(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// to_chars, not printf: the C library's locale may use a decimal comma.
std::string Fixed(double v, int decimals) {
  char buf[512];  // the widest double with MAX_PRECISION decimals fits
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  // CustomPattern takes the number of decimals from the pattern's length, which MAX_PRECISION does
  // not bound, so the buffer can run out; the value is then shown in its shortest form.
  if (r.ec != std::errc()) return Shortest(v);
  std::string s(buf, r.ptr);
  // "-0" is shown as "0", as players expect.
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

// Expects output of Fixed. `left` counts the integer digits still to come, and a comma follows
// when it is a nonzero multiple of three: in "-1234567.50" it is 6 after the 1 and 3 after the 4,
// giving "-1,234,567.50".
std::string Grouped(const std::string& fixed) {
  size_t begin = !fixed.empty() && fixed[0] == '-' ? 1 : 0;
  size_t dot = fixed.find('.');
  size_t end = dot == std::string::npos ? fixed.size() : dot;
  std::string out;
  out.reserve(fixed.size() + fixed.size() / 3 + 1);
  out.append(fixed, 0, begin);
  for (size_t i = begin; i < end; ++i) {
    out.push_back(fixed[i]);
    size_t left = end - i - 1;
    if (left > 0 && left % 3 == 0) out.push_back(',');
  }
  out.append(fixed, end, std::string::npos);
  return out;
}

// Custom numeric pattern of '0', '#' and one '.': zeros are required digits.
bool CustomPattern(double v, std::string_view pattern, std::string& out) {
  for (char c : pattern)
    if (c != '0' && c != '#' && c != '.' && c != ',') return false;
  auto dot = pattern.find('.');
  std::string_view intPattern = pattern.substr(0, dot);
  std::string_view fracPattern = dot == std::string_view::npos ? std::string_view() : pattern.substr(dot + 1);
  int minInt = 0;
  for (char c : intPattern) minInt += c == '0';
  int minFrac = 0, maxFrac = static_cast<int>(fracPattern.size());
  for (char c : fracPattern) minFrac += c == '0';
  bool group = intPattern.find(',') != std::string_view::npos;
  std::string s = Fixed(v, maxFrac);
  // The sign is set aside so that padding zeros land behind it: -7 with "000" becomes "-007".
  bool neg = !s.empty() && s[0] == '-';
  if (neg) s.erase(0, 1);
  std::string ip = s, fp;
  if (auto d = s.find('.'); d != std::string::npos) {
    ip = s.substr(0, d);
    fp = s.substr(d + 1);
  }
  while (static_cast<int>(fp.size()) > minFrac && !fp.empty() && fp.back() == '0') fp.pop_back();
  // With no '0' before the point, a lone zero is dropped: 0.5 with "#.##" becomes ".5".
  if (ip == "0" && minInt == 0) ip.clear();
  while (static_cast<int>(ip.size()) < minInt) ip.insert(ip.begin(), '0');
  // Grouping follows the padding, so added zeros are grouped too: 7 with "0,000" gives "0007",
  // then "0,007".
  if (group) ip = Grouped(ip);
  out.clear();
  if (neg) out.push_back('-');
  out.append(ip);
  if (!fp.empty()) {
    out.push_back('.');
    out.append(fp);
  }
  if (out.empty() || out == "-") out.assign(1, '0');
  return true;
}

// The whole of `s` must be a number that fits an int: from_chars takes no leading space or '+',
// and the end pointer check refuses "5x". Use `out` only when this returns true.
bool ParseInt(std::string_view s, int& out) {
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

namespace detail {
// Prints the float at its own width and reads those digits back as a double; infinities and NaN
// have no digits and are only widened.
FormatArg ToFormatArg(float v) {
  if (!std::isfinite(v)) return static_cast<double>(v);
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  double d = static_cast<double>(v);
  std::from_chars(buf, r.ptr, d);
  return d;
}
}  // namespace detail

std::string FormatValue(const FormatArg& arg, std::string_view pattern) {
  if (auto s = std::get_if<std::string>(&arg)) return *s;
  bool isInt = std::holds_alternative<int64_t>(arg);
  // The empty pattern and D read the int64_t itself and keep every digit; F, N and custom patterns
  // work on `d`.
  double d = isInt ? static_cast<double>(std::get<int64_t>(arg)) : std::get<double>(arg);
  if (pattern.empty()) return isInt ? std::to_string(std::get<int64_t>(arg)) : Shortest(d);

  char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(pattern[0])));
  int precision = -1;
  bool standard = (kind == 'F' || kind == 'D' || kind == 'N') && (pattern.size() == 1 || ParseInt(pattern.substr(1), precision));
  if (standard && precision > MAX_PRECISION) {
    Log::Error("Format error: precision of '" + std::string(pattern) + "' is above " + std::to_string(MAX_PRECISION));
    return std::string(pattern);
  }
  if (standard) {
    if (kind == 'D') {
      if (!isInt) return Shortest(d);  // D is for integers only; show the value plainly
      int64_t v = std::get<int64_t>(arg);
      // Negating as uint64_t also covers the smallest int64_t, whose magnitude does not fit the
      // signed type. The sign stays out of the zero count, so -7 with "D3" is "-007".
      uint64_t magnitude = v < 0 ? 0ull - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
      std::string digits = std::to_string(magnitude);
      while (static_cast<int>(digits.size()) < precision) digits.insert(digits.begin(), '0');
      return (v < 0 ? "-" : "") + digits;
    }
    int decimals = precision < 0 ? 2 : precision;
    std::string f = Fixed(d, decimals);
    return kind == 'N' ? Grouped(f) : f;
  }
  std::string out;
  if (CustomPattern(d, pattern, out)) return out;
  return std::string(pattern);  // an unknown specifier is shown as it stands
}

std::string FormatArgs(std::string_view format, const std::vector<FormatArg>& args) {
  std::string out;
  out.reserve(format.size() + 16);
  auto fail = [&](const std::string& why) {
    Log::Error("Format error in \"" + std::string(format) + "\": " + why);
    return std::string(format);
  };
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c == '}') {
      if (i + 1 < format.size() && format[i + 1] == '}') {
        out += '}';
        ++i;
        continue;
      }
      return fail("unmatched '}' at " + std::to_string(i));
    }
    if (c != '{') {
      out += c;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '{') {
      out += '{';
      ++i;
      continue;
    }
    auto close = format.find('}', i);
    if (close == std::string_view::npos) return fail("unclosed '{' at " + std::to_string(i));
    std::string_view item = format.substr(i + 1, close - i - 1);
    std::string_view pattern;
    // The colon is split off first, so a comma inside the pattern is not taken for the alignment:
    // "0,8:#,0" gives pattern "#,0", alignment 8 and index 0.
    if (auto colon = item.find(':'); colon != std::string_view::npos) {
      pattern = item.substr(colon + 1);
      item = item.substr(0, colon);
    }
    int align = 0;
    if (auto comma = item.find(','); comma != std::string_view::npos) {
      std::string_view a = item.substr(comma + 1);
      while (!a.empty() && a.front() == ' ') a.remove_prefix(1);
      if (!ParseInt(a, align)) return fail("bad alignment in '{" + std::string(item) + "}'");
      if (align < -MAX_ALIGNMENT || align > MAX_ALIGNMENT)
        return fail("alignment in '{" + std::string(item) + "}' is beyond " + std::to_string(MAX_ALIGNMENT));
      item = item.substr(0, comma);
    }
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    int index = -1;
    if (!ParseInt(item, index) || index < 0) return fail("bad argument index '" + std::string(item) + "'");
    if (index >= static_cast<int>(args.size()))
      return fail("argument {" + std::to_string(index) + "} is missing (" + std::to_string(args.size()) + " given)");
    std::string value = FormatValue(args[index], pattern);
    // Widths count bytes. 42 with alignment 5 gets 3 spaces in front, with -5 behind; a value
    // longer than the width makes `pad` negative and is kept whole.
    int pad = std::abs(align) - static_cast<int>(value.size());
    if (pad > 0 && align > 0) value.insert(0, static_cast<size_t>(pad), ' ');
    if (pad > 0 && align < 0) value.append(static_cast<size_t>(pad), ' ');
    out += value;
    i = close;
  }
  return out;
}

}  // namespace df
