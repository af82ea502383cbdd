/*
 * Turns numbers and flags into text and back without consulting the locale. For formatting, Digits
 * supplies decimal digits and an exponent, and FormatGeneral rounds them and lays them out as
 * plain or exponent text; the float and double versions only choose the precision. Parsing trims
 * the text, checks it and answers nullopt for what it cannot take. No state is kept between calls.
 */
#include "persistence/ValueText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace df::ValueText {
namespace {

// The range holds tab, line feed, vertical tab, form feed and carriage return.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Zero bytes are dropped only at the end; one in front of other text stays and makes the parse
// fail.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (IsSpace(s.front()))) s.remove_prefix(1);
  while (!s.empty() && (IsSpace(s.back()) || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

// Folds ASCII letters only, so the locale's case rules play no part.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Decimal digits of |v| (exact, not rounded) and the exponent of the first digit.
// to_chars prints exact digits when asked for enough of them; we ask for a few more than we need
// and only go to the full exact length when a run of nines could carry into the digits we use.
void Digits(double v, int needed, std::string& digits, int& exponent) {
  // Room for the longest run: a digit, the point, 1070 more digits and the exponent.
  char buf[1100];
  auto run = [&](int precision) {
    auto r = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(v), std::chars_format::scientific, precision);
    *(r.ec == std::errc() ? r.ptr : buf) = '\0';
    digits.clear();
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
      if (*p >= '0' && *p <= '9') digits.push_back(*p);
    // p stands on the 'e', so "1.5e-05" gives digits "15" and exponent -5.
    exponent = std::atoi(p + 1);
  };
  const int extra = needed + 24;
  run(extra);
  bool nines = true;
  for (size_t i = static_cast<size_t>(needed); i + 1 < digits.size(); ++i)
    if (digits[i] != '9') {
      nines = false;
      break;
    }
  if (nines) run(1070);  // every double has an exact expansion shorter than this
}

}  // namespace

std::string FormatBool(bool v) { return v ? "True" : "False"; }

std::string FormatInt(int64_t v) { return std::to_string(v); }

std::string FormatGeneral(double v, int precision) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  // Both zeros end here, so -0.0 also prints as "0", and the code below can count on a non-zero
  // first digit.
  if (v == 0) return "0";

  std::string d;
  int e = 0;
  Digits(v, precision, d, e);
  // Round half away from zero at `precision` digits: only the first dropped digit decides.
  bool up = d.size() > static_cast<size_t>(precision) && d[precision] >= '5';
  d.resize(std::min(d.size(), static_cast<size_t>(precision)));
  // The carry runs left through nines. At 7 digits 9999999.5 turns into all zeros, so a 1 goes in
  // front, the last zero is dropped and e grows from 6 to 7, which prints "1E+07".
  if (up) {
    int i = precision - 1;
    while (i >= 0 && d[i] == '9') d[i--] = '0';
    if (i >= 0) {
      ++d[i];
    } else {
      d.insert(d.begin(), '1');
      d.pop_back();
      ++e;
    }
  }
  while (d.size() > 1 && d.back() == '0') d.pop_back();

  std::string out;
  if (v < 0) out.push_back('-');
  // Plain layout serves exponents from -4 to precision - 1. At 7 digits 0.0001 stays plain, while
  // 0.00001 becomes "1E-05" and 12345678 becomes "1.234568E+07".
  if (e > -5 && e < precision) {
    if (e < 0) {
      out += "0.";
      // 0.0015 has digits "15" and e = -3, so two zeros follow the point.
      out.append(static_cast<size_t>(-e - 1), '0');
      out += d;
    } else {
      size_t intLen = static_cast<size_t>(e) + 1;
      if (d.size() <= intLen) {
        out += d;
        // Puts back integer zeros stripped above: 1200 arrives as "12" with e = 3 and gets two.
        out.append(intLen - d.size(), '0');
      } else {
        out.append(d, 0, intLen);
        out.push_back('.');
        out.append(d, intLen, std::string::npos);
      }
    }
  } else {
    out.push_back(d[0]);
    if (d.size() > 1) {
      out.push_back('.');
      out.append(d, 1, std::string::npos);
    }
    out.push_back('E');
    out.push_back(e < 0 ? '-' : '+');
    int a = e < 0 ? -e : e;
    if (a < 10) out.push_back('0');
    out += std::to_string(a);
  }
  return out;
}

std::string FormatFloat(float v) { return FormatGeneral(static_cast<double>(v), 7); }

std::string FormatDouble(double v) { return FormatGeneral(v, 15); }

std::optional<bool> ParseBool(std::string_view s) {
  s = Trim(s);
  if (EqualsNoCase(s, "True")) return true;
  if (EqualsNoCase(s, "False")) return false;
  return std::nullopt;
}

namespace {

template <class T>
std::optional<T> ParseInteger(std::string_view s) {
  s = Trim(s);
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  // Accumulate as a negative number so the most negative value fits.
  T acc = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    T digit = static_cast<T>(c - '0');
    // Tested before multiplying, because signed overflow is undefined. For int32 with acc at
    // -214748364, digit 8 gives the limit -214748364 and fits; digit 9 gives -214748363 and is
    // refused.
    if (acc < (std::numeric_limits<T>::min() + digit) / 10) return std::nullopt;
    acc = static_cast<T>(acc * 10 - digit);
  }
  if (!negative) {
    // The lowest value has no positive counterpart: "-2147483648" reads as int32, "2147483648"
    // does not.
    if (acc == std::numeric_limits<T>::min()) return std::nullopt;
    acc = static_cast<T>(-acc);
  }
  return acc;
}

template <class T>
std::optional<T> ParseReal(std::string_view s) {
  s = Trim(s);
  std::string_view body = s;
  bool negative = false;
  if (!body.empty() && (body[0] == '-' || body[0] == '+')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  // Only an unsigned "NaN" matches; with a sign it fails below for want of digits.
  if (body == "NaN" && s == body) return std::numeric_limits<T>::quiet_NaN();
  if (body == "Infinity") return negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();

  // Rebuild a plain "[-]digits[.digits][e[-]digits]" text for from_chars.
  std::string clean;
  // from_chars rejects a leading plus, so only a minus is copied.
  if (negative) clean.push_back('-');
  size_t i = 0;
  int mantissaDigits = 0;
  while (i < body.size() && ((body[i] >= '0' && body[i] <= '9') || body[i] == ',')) {
    // Commas are skipped without checking group sizes: "1,234" and "12,34" both read as 1234.
    if (body[i] != ',') {
      clean.push_back(body[i]);
      ++mantissaDigits;
    } else if (mantissaDigits == 0) {
      return std::nullopt;  // a separator needs digits before it
    }
    ++i;
  }
  if (i < body.size() && body[i] == '.') {
    clean.push_back('.');
    ++i;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') {
      clean.push_back(body[i++]);
      ++mantissaDigits;
    }
  }
  if (mantissaDigits == 0) return std::nullopt;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    // Written in lower case whatever the input had, because the magnitude scan below stops at 'e'.
    clean.push_back('e');
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) clean.push_back(body[i++]);
    size_t start = i;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') clean.push_back(body[i++]);
    if (i == start) return std::nullopt;
  }
  if (i != body.size()) return std::nullopt;

  T value{};
  auto [end, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), value);
  if (end != clean.data() + clean.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Underflow reads as zero, overflow does not read at all. The decimal magnitude tells them
    // apart: digits before the first non-zero one, shifted by the exponent.
    long magnitude = 0;
    bool seenPoint = false, seenDigit = false;
    size_t k = negative ? 1 : 0;
    for (; k < clean.size() && clean[k] != 'e'; ++k) {
      char c = clean[k];
      if (c == '.') {
        seenPoint = true;
      } else if (!seenDigit && c == '0') {
        if (seenPoint) --magnitude;
      } else {
        seenDigit = true;
        if (!seenPoint) ++magnitude;
      }
    }
    // k is at the 'e' if there is one. "1e-400" counts 1 - 400 = -399 and reads as zero; "1e400"
    // counts 401 and gives nullopt.
    if (k < clean.size()) magnitude += std::atol(clean.c_str() + k + 1);
    if (magnitude < 0) return negative ? -T(0) : T(0);
    return std::nullopt;
  }
  if (ec != std::errc()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<int32_t> ParseInt32(std::string_view s) { return ParseInteger<int32_t>(s); }
std::optional<int64_t> ParseInt64(std::string_view s) { return ParseInteger<int64_t>(s); }
// Read straight as float rather than through double, so the value is rounded once.
std::optional<float> ParseFloat(std::string_view s) { return ParseReal<float>(s); }
std::optional<double> ParseDouble(std::string_view s) { return ParseReal<double>(s); }

}  // namespace df::ValueText
