#pragma once
// Masked numbers: the player's counters are kept in memory only as a random offset and the sum
// of number and offset, so a memory scanner looking for "12 keys" finds nothing. Offsets come
// from the gameplay random source, in [-1000, 1000). Integers wrap in two's complement (done in
// unsigned arithmetic, so every value, the extremes included, round-trips exactly); floats use
// float addition and may differ from the original in the last bits.
#include <cstdint>
#include <string>
#include <type_traits>

#include "engine/core/Random.h"
#include "persistence/ValueText.h"

namespace df {

template <class T>
class SafeNumber {
  static_assert(std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t> || std::is_same_v<T, float>);

 public:
  using ValueType = T;

  /// Zero-filled: offset 0, value 0, carries 0.
  SafeNumber() = default;
  explicit SafeNumber(T n) { SetValue(n); }

  /// Draws a fresh offset and stores n masked by it.
  void SetValue(T n) {
    _offset = static_cast<T>(Random::Range(-1000, 1000));
    _value = Add(n, _offset);
  }
  T GetValue() const { return Sub(_value, _offset); }
  /// Invariant text of the carried number ("-12", "0.5", "1.234568E+07").
  std::string ToString() const {
    if constexpr (std::is_same_v<T, float>)
      return ValueText::FormatFloat(GetValue());
    else
      return ValueText::FormatInt(GetValue());
  }

  /// The stored pair (tests and diagnostics).
  T RawOffset() const { return _offset; }
  T RawValue() const { return _value; }

  friend SafeNumber operator+(const SafeNumber& a, const SafeNumber& b) {
    return SafeNumber(Add(a.GetValue(), b.GetValue()));
  }
  friend SafeNumber operator-(const SafeNumber& a, const SafeNumber& b) {
    return SafeNumber(Sub(a.GetValue(), b.GetValue()));
  }
  friend bool operator==(const SafeNumber& a, const SafeNumber& b) { return a.GetValue() == b.GetValue(); }
  friend bool operator!=(const SafeNumber& a, const SafeNumber& b) { return !(a == b); }
  friend bool operator<(const SafeNumber& a, const SafeNumber& b) { return a.GetValue() < b.GetValue(); }
  friend bool operator>(const SafeNumber& a, const SafeNumber& b) { return a.GetValue() > b.GetValue(); }
  friend bool operator<(const SafeNumber& a, T b) { return a.GetValue() < b; }
  friend bool operator>(const SafeNumber& a, T b) { return a.GetValue() > b; }

  /// True exactly for a masked number of the same type carrying an equal number.
  template <class Other>
  bool Equals(const Other& other) const {
    if constexpr (std::is_same_v<Other, SafeNumber>)
      return *this == other;
    else
      return false;
  }

 private:
  template <class V, bool = std::is_integral_v<V>>
  struct Arith { using type = V; };
  template <class V>
  struct Arith<V, true> { using type = std::make_unsigned_t<V>; };
  using U = typename Arith<T>::type;
  static T Add(T a, T b) { return static_cast<T>(static_cast<U>(a) + static_cast<U>(b)); }
  static T Sub(T a, T b) { return static_cast<T>(static_cast<U>(a) - static_cast<U>(b)); }

  T _offset{};
  T _value{};
};

using SafeInt = SafeNumber<int32_t>;
using SafeLong = SafeNumber<int64_t>;
using SafeFloat = SafeNumber<float>;

}  // namespace df
