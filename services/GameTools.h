#pragma once
// Small helpers of the publisher side.
#include <cstdint>
#include <string>

namespace df {

class GameTools {
 public:
  /// Shows `text` as a notice of the long duration. Handed to the UI thread, so it appears
  /// with the next frame.
  static void AndroidToast(const std::string& text);
  /// The local wall-clock time as milliseconds since 1970-01-01 00:00, the local date and time
  /// counted as they read (no time-zone shift): UTC milliseconds plus the zone's offset.
  static int64_t timeInMillis();
};

}  // namespace df
