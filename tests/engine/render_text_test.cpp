// Text through Pango: shipped strings shape without boxes, Thai and CJK wrap, auto-size fits,
// labels land in their rectangles.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/render/TextLayout.h"
#include "engine/sdl/SdlBackend.h"
#include "engine/ui/Text.h"
#include "ui_fixture.h"

namespace df {
namespace {
namespace fs = std::filesystem;

// Measures, fits and draws text through the engine's own calls, and asks the font lookup what a
// family name turns into. The text layouts and their language are static state shared by all
// tests, so the fixture resets them on both sides of a test, and a test that depends on a language
// sets it before it measures. Only the drawing test starts a backend, because it reads pixels
// back.
class TextRender : public test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    TextLayouts::Reset();
  }
  void TearDown() override {
    TextLayouts::SetLanguage("");
    TextLayouts::Reset();
    UiTest::TearDown();
  }
};

TEST_F(TextRender, EveryShippedStringShapesInItsLanguagesFont) {
  // Table code -> language tag and the family the font settings give that language.
  struct Table {
    const char* code;
    const char* tag;
    const char* font;
  } tables[] = {{"EN", "en", "Noto Sans"}, {"ZH-S", "zh-cn", "Noto Sans CJK SC"}};
  size_t checked = 0;
  for (const Table& t : tables) {
    std::ifstream in(fs::path(DF_SOURCE_ASSETS) / ("Localization/text_" + std::string(t.code) + ".json"));
    // Stops the test here, since parsing a stream that failed to open would throw instead of
    // naming the table.
    ASSERT_TRUE(in) << t.code;
    TextLayouts::SetLanguage(t.tag);
    for (const auto& entry : nlohmann::json::parse(in)) {
      TextStyle s;
      s.text = entry.at("text").get<std::string>();
      s.font = t.font;
      s.size = 40;
      s.wrapWidth = 900;
      // Starts at -1 so that a Measure which never wrote the count would fail the check for 0.
      int unknown = -1;
      TextLayouts::Measure(s, nullptr, &unknown);
      EXPECT_EQ(unknown, 0) << t.code << " " << entry.at("id") << ": " << s.text;
      ++checked;
    }
  }
  // Without this, two empty tables would pass, because the loop body would never run.
  EXPECT_GT(checked, 20u);
}

TEST_F(TextRender, ThaiAndChineseWrapInsideANarrowRectangle) {
  struct Case {
    const char* tag;
    const char* font;
    const char* text;  // no spaces: breaks come from the language's rules
  } cases[] = {
      {"th", "Noto Sans Thai", "ภาษาไทยเขียนติดกันโดยไม่มีช่องว่างระหว่างคำ"},
      {"zh-cn", "Noto Sans CJK SC", "无法打开你保存的游戏进度请重新启动游戏"},
  };
  for (const Case& c : cases) {
    TextLayouts::SetLanguage(c.tag);
    TextStyle s;
    s.text = c.text;
    s.font = c.font;
    s.size = 40;
    // If a full-width glyph takes about 40 units, five fit in 220, so the 19 Chinese characters
    // need four lines.
    s.wrapWidth = 220;
    int lines = 0, unknown = -1;
    Vec2 size = TextLayouts::Measure(s, &lines, &unknown);
    EXPECT_GE(lines, 3) << c.tag;
    EXPECT_LE(size.x, 220.5f) << c.tag;
    EXPECT_EQ(unknown, 0) << c.tag;
  }
}

TEST_F(TextRender, AutoSizeShrinksToFitAndStopsAtItsMinimum) {
  Text* t = Node("label", nullptr, {0, 0}, {400, 60})->AddComponent<Text>();
  t->enableAutoSizing = true;
  t->fontSizeMin = 20;
  t->fontSizeMax = 60;
  t->text = "A fairly long line of text";
  const float fitted = t->ResolvedFontSize();
  EXPECT_LT(fitted, 60.f);
  EXPECT_GT(fitted, 20.f);
  // Measuring at the chosen size and one above it shows that the result is the largest fit to
  // within one unit. The .01 absorbs float rounding.
  Vec2 at = Text::Measure(*t, fitted, 400), above = Text::Measure(*t, fitted + 1, 400);
  EXPECT_TRUE(at.x <= 400.01f && at.y <= 60.01f) << "fits at the size chosen";
  EXPECT_FALSE(above.x <= 400.01f && above.y <= 60.01f) << "and not one size up";
  t->text = "A line so long that no size between the minimum and the maximum lets it fit the box at all";
  // Text too long even for size 20 stays at 20 and overflows the box.
  EXPECT_EQ(t->ResolvedFontSize(), 20.f);
}

TEST_F(TextRender, LabelsAreDrawnInsideTheirRectangleByAlignment) {
  SdlBackend backend;
  std::string error;
  ASSERT_TRUE(backend.Init(true, &error)) << error;
  // The 600 by 200 label is centred on the origin, so its quarters are 300 by 100 with centres at
  // 150 and 50 either way, and y grows upward.
  struct Case {
    TextAnchor anchor;
    Vec2 inkIn;   // a quarter of the rectangle that must hold ink...
    Vec2 inkOut;  // ...and one that must not
  } cases[] = {
      {TextAnchor::UpperLeft, {-150, 50}, {150, -50}},
      {TextAnchor::LowerRight, {150, -50}, {-150, 50}},
  };
  for (const Case& c : cases) {
    // A label left from the first case would put ink in the corner that the second expects empty.
    Engine::Reset();
    Text* t = Node("label", nullptr, {0, 0}, {600, 200})->AddComponent<Text>();
    t->text = "Hi";
    t->fontSize = 80;
    t->color = Color::Black();
    t->alignment = c.anchor;
    backend.Present();
    // Samples every second unit of one quarter, 150 by 50 points, and counts those with red below
    // half.
    auto dark = [&](Vec2 centre) {
      int n = 0;
      for (int y = -50; y < 50; y += 2)
        for (int x = -150; x < 150; x += 2) {
          Vec2 s = Screen({centre.x + x, centre.y + y});
          n += backend.ReadPixel(static_cast<int>(s.x), static_cast<int>(s.y)).r < .5f;
        }
      return n;
    };
    EXPECT_GT(dark(c.inkIn), 50) << static_cast<int>(c.anchor);
    EXPECT_EQ(dark(c.inkOut), 0) << static_cast<int>(c.anchor);
  }
}

TEST_F(TextRender, MissingFontIsLoggedOnceAndFallsBack) {
  // Forgets earlier lookups, so the error count below starts from a name not yet resolved.
  Fonts::Reset();
  LogCapture cap;
  FontId a = Fonts::Resolve("No Such Family Anywhere");
  FontId b = Fonts::Resolve("No Such Family Anywhere");
  EXPECT_EQ(a, b);
  EXPECT_EQ(cap.ErrorCount(), 1);
  EXPECT_TRUE(cap.ContainsError("No Such Family Anywhere"));
  ASSERT_NE(Fonts::Info(a), nullptr);
  EXPECT_FALSE(Fonts::Info(a)->found);
  EXPECT_TRUE(Fonts::Exists(Fonts::Info(a)->family));
  // A face's full name resolves to its family and weight.
  const FontInfo* bold = Fonts::Info(Fonts::Resolve("Noto Sans CJK SC Bold"));
  ASSERT_NE(bold, nullptr);
  EXPECT_TRUE(bold->found);
  EXPECT_TRUE(bold->bold);
  // rfind from position 0 tests for a prefix, so any regional variant of the family is accepted.
  EXPECT_EQ(bold->family.rfind("Noto Sans CJK", 0), 0u) << bold->family;
}

}  // namespace
}  // namespace df
