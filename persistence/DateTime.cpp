/*
 * Converts between calendar parts and ticks, and supplies the current time. FromParts validates
 * the parts and counts days with DaysFromCivil; Year, Month and Day go back through CivilFromDays.
 * Both helpers use years that start in March and 400-year blocks of 146097 days, so they must
 * change together. Now asks the replaceable clock first and the system otherwise, and Today builds
 * on Now.
 */
#include "persistence/DateTime.h"

#include <chrono>
#include <ctime>

namespace df {
namespace {

// Days from 0001-01-01 to y-m-d (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count to the previous year, which puts the leap day last. For 0001-01-01,
  // y becomes 0, doy is 306 and the result is day 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Gives the days before each month counted from March without a table: March 0, April 31, May
  // 61.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // era*146097 + doe counts from 0000-03-01; 0001-01-01 is day 306 of that count.
  return era * 146097 + static_cast<int64_t>(doe) - 306;
}

void CivilFromDays(int64_t days, int& year, int& month, int& day) {
  int64_t z = days + 306;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out leap days before dividing. Day 1460 ends the fourth year: (1460 - 1)
  // / 365 = 3, where a plain division would already give 4.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (month <= 2));
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Created on first use, so it is ready even during static initialisation. Access is not
// synchronised: SetClock must not run alongside Now.
std::function<DateTime()>& Clock() {
  static std::function<DateTime()> clock;
  return clock;
}

DateTime SystemNow() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t secs = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&secs, &local);
  auto sub = duration_cast<microseconds>(now.time_since_epoch()).count() % 1'000'000;
  // The remainder keeps the sign of the count, so a time before 1970 needs shifting into 0 to
  // 999,999.
  if (sub < 0) sub += 1'000'000;
  DateTime whole = DateTime::FromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                       local.tm_min, local.tm_sec, 0, DateTimeKind::Local);
  // One microsecond is ten ticks; the fraction is added here because FromParts takes only
  // milliseconds.
  return DateTime(whole.Ticks() + sub * 10, DateTimeKind::Local);
}

}  // namespace

DateTime::DateTime(int64_t ticks, DateTimeKind kind)
    : _ticks(ticks < 0 ? 0 : (ticks > MaxTicks ? MaxTicks : ticks)), _kind(kind) {}

DateTime DateTime::FromParts(int year, int month, int day, int hour, int minute, int second, int millisecond,
                             DateTimeKind kind) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be checked before it indexes kDays. An invalid date such as 2023-02-29 yields
  // tick 0 but keeps the requested kind.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 59 || millisecond < 0 || millisecond > 999)
    return DateTime(0, kind);
  int maxDay = kDays[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0);
  if (day > maxDay) return DateTime(0, kind);
  int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  int64_t ticks = days * TimeSpan::TicksPerDay + hour * TimeSpan::TicksPerHour + minute * TimeSpan::TicksPerMinute +
                  second * TimeSpan::TicksPerSecond + millisecond * TimeSpan::TicksPerMillisecond;
  return DateTime(ticks, kind);
}

DateTime DateTime::Now() {
  auto& clock = Clock();
  return clock ? clock() : SystemNow();
}

DateTime DateTime::Today() {
  DateTime now = Now();
  // Sets the kind to Local even when an installed clock returns another one.
  return DateTime(now.Date().Ticks(), DateTimeKind::Local);
}

void DateTime::SetClock(std::function<DateTime()> now) { Clock() = std::move(now); }

int DateTime::Year() const {
  int y, m, d;
  CivilFromDays(_ticks / TimeSpan::TicksPerDay, y, m, d);
  return y;
}

int DateTime::Month() const {
  int y, m, d;
  CivilFromDays(_ticks / TimeSpan::TicksPerDay, y, m, d);
  return m;
}

int DateTime::Day() const {
  int y, m, d;
  CivilFromDays(_ticks / TimeSpan::TicksPerDay, y, m, d);
  return d;
}

DateTime DateTime::Date() const { return DateTime(_ticks - _ticks % TimeSpan::TicksPerDay, _kind); }

}  // namespace df
