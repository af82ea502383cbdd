#pragma once
// One entry of a language table, and the small pair the service keeps its registered text
// producers in.
#include <string>
#include <utility>

namespace df {

/// A key and its text in one language.
struct LocaleData {
  std::string LocaleId;
  std::string Text;

  /// "[id=<key>, Text=<text>]", for the log.
  std::string ToString() const { return "[id=" + LocaleId + ", Text=" + Text + "]"; }
};

/// A plain mutable pair, set together by its constructor.
template <class A, class B>
struct Pair {
  A First;
  B Second;

  Pair() = default;
  Pair(A first, B second) : First(std::move(first)), Second(std::move(second)) {}
};

}  // namespace df
