// Whole-number fields read from JSON reals: a value beyond the field's range is refused with a
// logged error and the field keeps its value (converting it would be undefined).
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/assets/Fields.h"
#include "engine/core/Log.h"

namespace df {
namespace {

struct Numbers {
  int32_t small = 5;
  int64_t big = 6;
  static void Describe(Fields<Numbers>& f) { f("small", &Numbers::small)("big", &Numbers::big); }
};

TEST(FieldNumbers, RealsBeyondTheRangeAreRefusedAndWholeOnesInsideAreTaken) {
  struct Case {
    const char* json;
    int32_t small;
    int64_t big;
    bool error;
  } cases[] = {
      {R"({"small": 7.0, "big": -8.0})", 7, -8, false},
      {R"({"small": 2147483647.0, "big": -9223372036854775808.0})", 2147483647, INT64_MIN, false},
      {R"({"small": 2147483648.0})", 5, 6, true},
      {R"({"small": 2.5})", 5, 6, true},
      {R"({"big": 9223372036854775808.0})", 5, 6, true},
      {R"({"big": 2.2e40})", 5, 6, true},
      {R"({"small": -1e308, "big": 1e308})", 5, 6, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    Numbers n;
    LoadContext ctx{"Test/Numbers"};
    LogCapture log;
    ApplyFields(n, Json::parse(c.json), ctx);
    EXPECT_EQ(n.small, c.small);
    EXPECT_EQ(n.big, c.big);
    EXPECT_EQ(log.ErrorCount() > 0, c.error);
  }
}

}  // namespace
}  // namespace df
