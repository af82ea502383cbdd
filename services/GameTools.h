#pragma once
// Small helpers of the publisher side.
#include <string>

namespace df {

class GameTools {
 public:
  /// Shows `text` as a notice of the long duration. Handed to the UI thread, so it appears
  /// with the next frame.
  static void AndroidToast(const std::string& text);
};

}  // namespace df
