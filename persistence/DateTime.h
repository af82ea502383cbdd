#pragma once
// Calendar date and clock time as a tick count: 100-nanosecond units since 0001-01-01 00:00:00
// in the proleptic Gregorian calendar, the unit the player file stores (seconds = ticks / 10^7).
// The kind (local, universal, unspecified) is carried along but ignored by comparisons and by
// the stored text.
#include <cstdint>
#include <functional>

namespace df {

enum class DateTimeKind { Unspecified, Utc, Local };

/// A duration in ticks.
struct TimeSpan {
  int64_t ticks = 0;

  static constexpr int64_t TicksPerMillisecond = 10'000;
  static constexpr int64_t TicksPerSecond = 10'000'000;
  static constexpr int64_t TicksPerMinute = 60 * TicksPerSecond;
  static constexpr int64_t TicksPerHour = 60 * TicksPerMinute;
  static constexpr int64_t TicksPerDay = 24 * TicksPerHour;

  static TimeSpan FromSeconds(int64_t seconds) { return {seconds * TicksPerSecond}; }
  static TimeSpan FromDays(int64_t days) { return {days * TicksPerDay}; }

  /// Whole days; the parts below are what remains (negative for a negative span).
  int64_t Days() const { return ticks / TicksPerDay; }
  int Hours() const { return static_cast<int>(ticks / TicksPerHour % 24); }
  int Minutes() const { return static_cast<int>(ticks / TicksPerMinute % 60); }
  int Seconds() const { return static_cast<int>(ticks / TicksPerSecond % 60); }
  double TotalSeconds() const { return static_cast<double>(ticks) / TicksPerSecond; }
  double TotalDays() const { return static_cast<double>(ticks) / TicksPerDay; }

  auto operator<=>(const TimeSpan&) const = default;
};

class DateTime {
 public:
  static constexpr int64_t MaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999

  /// 0001-01-01 00:00:00, the zero value of a stored date.
  DateTime() = default;
  /// Ticks outside [0, MaxTicks] are clamped.
  explicit DateTime(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
  /// From calendar parts; parts out of range give the minimum date.
  static DateTime FromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                            int millisecond = 0, DateTimeKind kind = DateTimeKind::Unspecified);
  static DateTime MinValue() { return DateTime(); }
  static DateTime MaxValue() { return DateTime(MaxTicks); }

  /// The current local date and time (kind Local), from the installed clock.
  static DateTime Now();
  /// Today's local date at midnight (kind Local).
  static DateTime Today();
  /// Replaces the clock behind Now() (tests); an empty function restores the system clock.
  static void SetClock(std::function<DateTime()> now);

  int64_t Ticks() const { return _ticks; }
  DateTimeKind Kind() const { return _kind; }
  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const { return static_cast<int>(_ticks / TimeSpan::TicksPerHour % 24); }
  int Minute() const { return static_cast<int>(_ticks / TimeSpan::TicksPerMinute % 60); }
  int Second() const { return static_cast<int>(_ticks / TimeSpan::TicksPerSecond % 60); }
  int Millisecond() const { return static_cast<int>(_ticks / TimeSpan::TicksPerMillisecond % 1000); }
  /// The same day at midnight, same kind.
  DateTime Date() const;

  DateTime Add(TimeSpan span) const { return DateTime(_ticks + span.ticks, _kind); }
  DateTime AddDays(int64_t days) const { return Add(TimeSpan::FromDays(days)); }
  DateTime AddSeconds(int64_t seconds) const { return Add(TimeSpan::FromSeconds(seconds)); }
  TimeSpan operator-(const DateTime& o) const { return {_ticks - o._ticks}; }

  bool operator==(const DateTime& o) const { return _ticks == o._ticks; }
  auto operator<=>(const DateTime& o) const { return _ticks <=> o._ticks; }

 private:
  int64_t _ticks = 0;
  DateTimeKind _kind = DateTimeKind::Unspecified;
};

}  // namespace df
