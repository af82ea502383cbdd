// Stored text forms (to the byte), masked numbers, dates and the countdown texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/core/Random.h"
#include "persistence/DBTable.h"
#include "persistence/DateTimeExtensions.h"
#include "persistence/SafeNumber.h"
#include "persistence/ValueText.h"
#include "support/CommaLocale.h"

namespace df {
namespace {

TEST(StoredText, WritesTheExactForms) {
  // A tick is 100 ns, so this adds 0.123456 s. The text keeps 15 significant digits: the whole
  // seconds take eleven, which leaves four decimals, .1235.
  const DateTime noon = DateTime(DateTime::FromParts(2024, 1, 1, 12).Ticks() + 1'234'560, DateTimeKind::Local);
  // Floats get at most 7 significant digits and doubles 15, so 123456.75f becomes 123456.8 and 1.0
  // / 3 stops after fifteen threes. Floats switch to an exponent from 1E+07 upward and below
  // 0.0001: 9999999 stays plain, 12345678 does not. 99999999.f is already 1E+08 before it is
  // written, because a float cannot hold that integer.
  struct Case {
    DBFieldValue value;
    const char* text;
  } cases[] = {
      {true, "True"},
      {false, "False"},
      {int32_t{0}, "0"},
      {int32_t{-17}, "-17"},
      {std::numeric_limits<int32_t>::min(), "-2147483648"},
      {std::numeric_limits<int64_t>::max(), "9223372036854775807"},
      {0.5f, "0.5"},
      {12345678.f, "1.234568E+07"},
      {1234567.f, "1234567"},
      {0.1f, "0.1"},
      {-2.5f, "-2.5"},
      {0.0001f, "0.0001"},
      {0.00001f, "1E-05"},
      {1e10f, "1E+10"},
      {9999999.f, "9999999"},
      {123456.75f, "123456.8"},
      {99999999.f, "1E+08"},
      {std::numeric_limits<float>::max(), "3.402823E+38"},
      {std::numeric_limits<float>::infinity(), "Infinity"},
      {0.1, "0.1"},
      {1.0 / 3, "0.333333333333333"},
      {123456789012345678.0, "1.23456789012346E+17"},
      {DateTime(), "0"},
      {DateTime::FromParts(3000, 12, 31), "94670726400"},
      {noon, "63839707200.1235"},
      {DateTime::FromParts(1970, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc), "62135596800"},
      {DBString("it's"), "it's"},
      {DBString(""), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DBTable::ConvertObjectToString(c.value), c.text);
  // A default DBString is unset, unlike DBString(""), which the table writes as empty text.
  // Converting it throws instead of storing it as if it were empty.
  EXPECT_THROW(DBTable::ConvertObjectToString(DBString()), std::exception) << "an unset string has no text";
  // The same bytes on a system whose locale writes a decimal comma.
  test::CommaLocale comma;
  // GTEST_SKIP leaves the test here, but the loop above has already checked the whole table, so
  // only the second pass is lost.
  if (!comma.Active()) GTEST_SKIP() << comma.Why();
  for (const auto& c : cases) EXPECT_EQ(DBTable::ConvertObjectToString(c.value), c.text) << "with a decimal comma";
}

TEST(StoredText, MaskedNumbersWriteTheCarriedNumber) {
  EXPECT_EQ(DBTable::ConvertObjectToString(SafeInt(-5)), "-5");
  EXPECT_EQ(DBTable::ConvertObjectToString(SafeLong(int64_t{1} << 40)), "1099511627776");
  EXPECT_EQ(DBTable::ConvertObjectToString(SafeFloat(0.5f)), "0.5");
  EXPECT_EQ(DBTable::ConvertObjectToString(SafeInt()), "0");
}

TEST(StoredText, ReadsBackByDeclaredType) {
  // Booleans ignore letter case, and blanks around booleans and integers are dropped, but 1 is no
  // Bool and 4.0 no Int32. Numbers too large for their type do not read, while 1e-50, too small
  // for a float, reads as 0. The stored form can lose digits: 12345678 is written as 1.234568E+07
  // and reads back as 12345680.
  struct Case {
    const char* text;
    DBFieldType type;
    std::optional<DBFieldValue> expected;  // nullopt: does not read
  } cases[] = {
      {"True", DBFieldType::Bool, true},
      {"true", DBFieldType::Bool, true},
      {"TRUE", DBFieldType::Bool, true},
      {"  False \t", DBFieldType::Bool, false},
      {"yes", DBFieldType::Bool, std::nullopt},
      {"1", DBFieldType::Bool, std::nullopt},
      {"-2147483648", DBFieldType::Int32, std::numeric_limits<int32_t>::min()},
      {"2147483648", DBFieldType::Int32, std::nullopt},
      {" 42 ", DBFieldType::Int32, int32_t{42}},
      {"4.0", DBFieldType::Int32, std::nullopt},
      {"", DBFieldType::Int32, std::nullopt},
      {"9223372036854775807", DBFieldType::Int64, std::numeric_limits<int64_t>::max()},
      {"1.234568E+07", DBFieldType::Float, 12345680.f},
      {"1e-50", DBFieldType::Float, 0.f},
      {"1e50", DBFieldType::Float, std::nullopt},
      {"0.5", DBFieldType::Double, 0.5},
      {"abc", DBFieldType::Double, std::nullopt},
      {"it's", DBFieldType::String, DBString("it's")},
      {"0", DBFieldType::DateTime, DateTime()},
      {"94670726400", DBFieldType::DateTime, DateTime::FromParts(3000, 12, 31)},
      {"soon", DBFieldType::DateTime, std::nullopt},
  };
  for (const auto& c : cases) {
    auto v = DBTable::ConvertStringToValue(c.text, c.type);
    // An ASSERT, so that the test stops before *c.expected is read from an empty optional.
    ASSERT_EQ(v.has_value(), c.expected.has_value()) << "'" << c.text << "'";
    if (v) {
      EXPECT_TRUE(*v == *c.expected) << "'" << c.text << "'";
    }
  }
  auto masked = DBTable::ConvertStringToValue("-12", DBFieldType::SafeInt);
  ASSERT_TRUE(masked);
  EXPECT_EQ(std::get<SafeInt>(*masked).GetValue(), -12);
}

TEST(StoredText, DatesRoundTripToTheMillisecondWithUnspecifiedKind) {
  // Rounding happens twice: .1234567 s is written as .1235, and reading takes 123.5 ms up to 124,
  // although the original time is nearer to 123. A time on a whole millisecond, as further down,
  // loses nothing.
  const DateTime local(DateTime::FromParts(2025, 6, 30, 23, 59, 58).Ticks() + 1'234'567, DateTimeKind::Local);
  auto back = DBTable::ConvertStringToValue(DBTable::ConvertObjectToString(local), DBFieldType::DateTime);
  ASSERT_TRUE(back);
  const DateTime& d = std::get<DateTime>(*back);
  EXPECT_EQ(d.Kind(), DateTimeKind::Unspecified);
  // The text keeps four decimals (63886924798.1235); reading rounds that to the millisecond.
  EXPECT_EQ(d, DateTime::FromParts(2025, 6, 30, 23, 59, 58, 124));
  const DateTime whole = DateTime::FromParts(2025, 6, 30, 23, 59, 58, 123, DateTimeKind::Local);
  auto exact = DBTable::ConvertStringToValue(DBTable::ConvertObjectToString(whole), DBFieldType::DateTime);
  ASSERT_TRUE(exact);
  EXPECT_EQ(std::get<DateTime>(*exact).Ticks(), whole.Ticks());
}

TEST(MaskedNumbers, CarryEveryIntegerExactlyAndCompareByCarriedValue) {
  Random::Seed(7);
  // Each construction draws a random offset, so each number is built twenty times. At the limits,
  // value plus offset can leave the 32-bit range, and the number must still come back exactly.
  for (int32_t n : {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(), 0, -1, 999})
    for (int i = 0; i < 20; ++i) EXPECT_EQ(SafeInt(n).GetValue(), n);
  for (int64_t n : {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()})
    EXPECT_EQ(SafeLong(n).GetValue(), n);

  SafeInt a(5), b(5);
  // Draw again until the offsets differ, so that the comparisons below see two different masks
  // over the same 5. Fifty tries bound the loop.
  for (int i = 0; i < 50 && a.RawOffset() == b.RawOffset(); ++i) b.SetValue(5);
  ASSERT_NE(a.RawOffset(), b.RawOffset()) << "offsets are drawn afresh";
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
  EXPECT_TRUE(a.Equals(b));
  // Equals is strict about type: a SafeLong or a plain int with the same 5 is not equal. The
  // comparison operators do accept a plain int.
  EXPECT_FALSE(a.Equals(SafeLong(5)));
  EXPECT_FALSE(a.Equals(5));
  EXPECT_TRUE(SafeInt(3) < SafeInt(4));
  EXPECT_TRUE(SafeInt(3) > 2);
  EXPECT_FALSE(SafeInt(3) < 3);
  EXPECT_EQ((SafeInt(std::numeric_limits<int32_t>::max()) + SafeInt(1)).GetValue(), std::numeric_limits<int32_t>::min())
      << "wraps like two's complement";
  EXPECT_EQ((SafeInt(10) - SafeInt(25)).GetValue(), -15);
  EXPECT_EQ(SafeInt().GetValue(), 0);
  EXPECT_EQ(SafeInt(-40).ToString(), "-40");
}

TEST(MaskedNumbers, OffsetsStayInRangeAndValueIsMasked) {
  Random::Seed(99);
  bool sawNegative = false, sawMasked = false;
  // Zero lies inside the offset range, so no single draw has to be negative or change the raw
  // value. One hit of each kind among the 2000 is enough.
  for (int i = 0; i < 2000; ++i) {
    SafeInt s(100);
    EXPECT_GE(s.RawOffset(), -1000);
    EXPECT_LT(s.RawOffset(), 1000);
    sawNegative |= s.RawOffset() < 0;
    sawMasked |= s.RawValue() != 100;
  }
  EXPECT_TRUE(sawNegative);
  EXPECT_TRUE(sawMasked);
}

TEST(MaskedNumbers, FloatsComeBackWithinAFewUlps) {
  Random::Seed(3);
  for (int i = 0; i < 100; ++i) {
    float v = SafeFloat(0.1f).GetValue();
    EXPECT_NEAR(v, 0.1f, 6.2e-5f);  // half an ulp of the masked sum near 1000
  }
  EXPECT_EQ(SafeFloat(0.5f).ToString(), "0.5");
}

TEST(Durations, CountdownTexts) {
  // Hours appear from 3600 seconds and days from 86400. 90061 is 86400 + 3600 + 60 + 1, hence 1
  // DAYS 01:01:01; the word stays DAYS even for one.
  struct Case {
    int32_t seconds;
    const char* text;
  } cases[] = {{0, "00:00"},
               {59, "00:59"},
               {61, "01:01"},
               {3600, "01:00:00"},
               {86399, "23:59:59"},
               {86400, "1 DAYS 00:00:00"},
               {90061, "1 DAYS 01:01:01"},
               {10 * 86400, "10 DAYS 00:00:00"},
               {60 * 3600, "2 DAYS 12:00:00"}};
  for (const auto& c : cases) EXPECT_EQ(DateTimeExtensions::TimeSpanToString(c.seconds), c.text) << c.seconds;
  EXPECT_EQ(DateTimeExtensions::TotalSeconds(DateTime()), 0);
  // Seconds count from the start of year 1, the value of a default DateTime. 1970 begins 719162
  // days later, and 719162 * 86400 = 62135596800.
  EXPECT_EQ(DateTimeExtensions::TotalSeconds(DateTime::FromParts(1970, 1, 1)), 62135596800.0);
}

}  // namespace
}  // namespace df
