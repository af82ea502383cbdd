#pragma once
// What a draw detector reports after a stroke: the best pattern and its score, or the shared
// empty result when nothing reached the detector's acceptance score.
#include <string>

namespace df {

struct GestureResult {
  bool recognized = false;
  std::string id;         ///< the recognised pattern's id
  float score = 0;        ///< 0..1, 1 is a perfect match
  int patternIndex = -1;  ///< position in the recognizer's pattern list when it was recognised

  bool IsEmpty() const { return !recognized; }
  /// The one empty result; detectors pass this very object, so it may be compared by address.
  static const GestureResult& Empty();
};

}  // namespace df
