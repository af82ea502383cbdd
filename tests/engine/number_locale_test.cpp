// Numbers shown to the player keep their '.' whatever decimal mark the system's locale uses.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Slider.h"
#include "support/CommaLocale.h"
#include "support/EngineFixture.h"

namespace df::test {
namespace {

// Keeps the text of the latest "Show" message, standing in for a label. Other messages go to the
// base class, and returning true reports this one as handled.
struct ShownValue : Component {
  std::string last;
  bool OnMessage(const std::string& method, const std::string& argument) override {
    if (method != "Show") return Component::OnMessage(method, argument);
    last = argument;
    return true;
  }
};

class CommaDecimalSystem : public EngineTest {};

TEST_F(CommaDecimalSystem, FormattedNumbersKeepTheirPoint) {
  CommaLocale comma;
  if (!comma.Active()) GTEST_SKIP() << comma.Why();
  char probe[16];
  // Without this check the test could pass under a locale that writes a point anyway and prove
  // nothing.
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  ASSERT_STREQ(probe, "1,5") << "the C library must really write a comma here";

  // 2.5, 1234567.25 and 0.125 are exact in binary, so they are true ties, and each rounds to the
  // even digit. -0.0001 rounds to zero and loses its sign.
  struct Case {
    std::string got;
    const char* want;
  } cases[] = {
      {Format("{0:F2}", 1.5), "1.50"},
      {Format("{0:f0}", 2.5), "2"},
      {Format("{0:N1}", 1234567.25), "1,234,567.2"},
      {Format("{0:#.##}", 0.125), ".12"},
      {Format("{0:0.00}", -3.1), "-3.10"},
      {Format("{0:F3}", -0.0001), "0.000"},
      {Format("{0}", 0.25f), "0.25"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);

  GameObject* g = GameObject::Create("volume");
  auto* slider = g->AddComponent<Slider>();
  auto* shown = g->AddComponent<ShownValue>();
  // Raised so that 1234567 is not clamped. That value arrives as 1.23457e+06 because the slider's
  // text keeps six significant digits.
  slider->maxValue = 2'000'000;
  slider->onValueChangedCalls.push_back(PersistentCall{shown, "Show", ""});
  const std::pair<float, const char*> values[] = {{0.25f, "0.25"}, {1.5f, "1.5"}, {1234567.f, "1.23457e+06"}};
  for (const auto& [value, text] : values) {
    slider->SetValue(value);
    EXPECT_EQ(shown->last, text);
  }
}

}  // namespace
}  // namespace df::test
