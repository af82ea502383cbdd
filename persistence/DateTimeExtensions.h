#pragma once
// The seconds count under every stored date, and the short countdown texts of the level list.
#include <cstdint>
#include <string>

#include "persistence/DateTime.h"

namespace df {

class DateTimeExtensions {
 public:
  /// Seconds from 0001-01-01 00:00:00 to the date and clock time (kind ignored): ticks / 10^7.
  static double TotalSeconds(const DateTime& dateTime);
  /// "1 DAYS 01:01:01", "01:01:01" or "01:01" by the largest non-zero unit.
  static std::string TimeSpanToString(TimeSpan timeSpan);
  static std::string TimeSpanToString(int32_t timeSpanInSeconds);
};

}  // namespace df
