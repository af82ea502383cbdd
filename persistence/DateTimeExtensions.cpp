/*
 * Expresses dates as seconds and durations as countdown text, whose shape depends on the largest
 * unit reached; a count of seconds goes through TimeSpan first.
 */
#include "persistence/DateTimeExtensions.h"

namespace df {
namespace {

// "00" custom format: at least two digits, the sign in front.
std::string TwoDigits(int64_t v) {
  std::string digits = std::to_string(v < 0 ? -v : v);
  if (digits.size() < 2) digits.insert(digits.begin(), '0');
  return v < 0 ? "-" + digits : digits;
}

}  // namespace

double DateTimeExtensions::TotalSeconds(const DateTime& dateTime) {
  return static_cast<double>(dateTime.Ticks()) / TimeSpan::TicksPerSecond;
}

std::string DateTimeExtensions::TimeSpanToString(TimeSpan span) {
  const int64_t days = span.Days();
  const int hours = span.Hours(), minutes = span.Minutes(), seconds = span.Seconds();
  // Once a larger unit appears, the smaller ones stay even when zero: 86400 seconds gives "1 DAYS
  // 00:00:00", 3600 gives "01:00:00" and 59 gives "00:59".
  if (days >= 1)
    return std::to_string(days) + " DAYS " + TwoDigits(hours) + ":" + TwoDigits(minutes) + ":" + TwoDigits(seconds);
  if (hours >= 1) return TwoDigits(hours) + ":" + TwoDigits(minutes) + ":" + TwoDigits(seconds);
  return TwoDigits(minutes) + ":" + TwoDigits(seconds);
}

std::string DateTimeExtensions::TimeSpanToString(int32_t timeSpanInSeconds) {
  return TimeSpanToString(TimeSpan::FromSeconds(timeSpanInSeconds));
}

}  // namespace df
