/*
 * Tests two settings objects: how GameSettings styles a text label for a language, and how
 * settings assets are read from disk. Styling picks the first entry for the language or else the
 * main font, then applies font, material and style, with sizes left alone on request. The asset
 * tests point the asset root at a temporary folder and reset the shared instances, because a
 * successful load is cached while a failed one is tried again at the next call.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "gameplay/GameSettings.h"
#include "gameplay/IQLevelSettings.h"
#include "support/EngineFixture.h"

namespace df {
namespace {

// The materials and the minimum size are fixed and the rest is passed in, so a wrong choice
// between regular and bold shows in the label.
std::shared_ptr<GameFontSetting> Font(std::string regular, std::string bold, int size, int boldSize, bool boldFlag) {
  auto f = std::make_shared<GameFontSetting>();
  f->fontAsset = std::move(regular);
  f->fontBoldAsset = std::move(bold);
  f->material = "Plain";
  f->materialBold = "Heavy";
  f->size = size;
  f->boldSize = boldSize;
  f->autoSizeMin = 12;
  f->bold = boldFlag;
  return f;
}

class FontStyleTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The bold font name is left empty on purpose: bold text then keeps the regular font but still
    // takes the bold material and the bold size of 50.
    s.mainGameFontSetting = Font("Main", "", 40, 50, false);
    s.customFontSettings = {{"Japanese", Font("JP", "JP Bold", 30, 36, true)},
                            {"Japanese", Font("JP second", "", 1, 1, false)}};
    text = GameObject::Create("Label")->AddComponent<Text>();
    // Any value other than 0 works here. It shows that styling sets the spacing to 0, and that a
    // missing font setting leaves it alone.
    text->lineSpacing = 1.5f;
  }
  GameSettings s;
  Text* text = nullptr;
};

TEST_F(FontStyleTest, StylesByLanguageBoldAndSizeRule) {
  struct Case {
    const char* language;
    bool bold;
    bool keepSize;
    const char* font;
    const char* material;
    float size;  // 0: untouched (the label's 36)
    FontStyle style;
  };
  // The style follows the font setting's own bold flag and not the requested weight, so Japanese
  // is Bold in both rows and English is Normal even when bold is asked for.
  const Case cases[] = {
      {"English", false, false, "Main", "Plain", 40, FontStyle::Normal},
      {"English", true, false, "Main", "Heavy", 50, FontStyle::Normal},   // no bold font: regular, bold size
      {"English", true, true, "Main", "Heavy", 0, FontStyle::Normal},     // sizes untouched
      {"Japanese", true, false, "JP Bold", "Heavy", 36, FontStyle::Bold},  // the first entry wins
      {"Japanese", false, false, "JP", "Plain", 30, FontStyle::Bold},
  };
  for (const auto& c : cases) {
    // All cases share one label, so its sizes are put back first; otherwise the row that keeps
    // sizes would see those of the row before.
    text->fontSize = 36;
    text->fontSizeMin = 10;
    text->fontSizeMax = 72;
    s.ApplyFontStyle(*text, c.bold, c.keepSize, c.language);
    const std::string what = std::string(c.language) + (c.bold ? " bold" : "") + (c.keepSize ? " keep" : "");
    EXPECT_EQ(text->font, c.font) << what;
    EXPECT_EQ(text->material, c.material) << what;
    EXPECT_EQ(text->fontStyle, c.style) << what;
    EXPECT_EQ(text->lineSpacing, 0) << what;
    // A size of 0 in the table means the label's own 36, 72 and 10 must survive. Otherwise size
    // and maximum both become the table's value and the minimum becomes 12.
    EXPECT_EQ(text->fontSize, c.size ? c.size : 36) << what;
    EXPECT_EQ(text->fontSizeMax, c.size ? c.size : 72) << what;
    EXPECT_EQ(text->fontSizeMin, c.size ? 12 : 10) << what;
  }
}

TEST_F(FontStyleTest, MissingFontSettingLeavesTheLabelAlone) {
  // English has no entry of its own, so with the main setting gone there is nothing to fall back
  // on and the call must return without touching the label.
  s.mainGameFontSetting.reset();
  s.ApplyFontStyle(*text, false, false, "English");
  EXPECT_EQ(text->lineSpacing, 1.5f);
}

class SettingsAssetTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The process id keeps test runs going on at the same time out of each other's folder.
    dir = std::filesystem::temp_directory_path() / ("df_settings_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Settings");
    Assets::SetRoot(dir);
    // An instance cached by an earlier test would be returned without looking into this folder.
    GameSettings::ResetInstance();
    IQLevelSettings::ResetInstance();
  }
  void TearDown() override {
    GameSettings::ResetInstance();
    IQLevelSettings::ResetInstance();
    std::filesystem::remove_all(dir);
    EngineTest::TearDown();
  }
  std::filesystem::path dir;
};

TEST_F(SettingsAssetTest, LoadsOnFirstUseRetriesWhileMissingAndKeepsDefaults) {
  EXPECT_EQ(GameSettings::Instance(), nullptr);
  // The stream is a temporary, so the file is flushed and closed at the end of the statement,
  // before the next call reads it.
  std::ofstream(dir / "Settings" / "GameSettings.json") << R"({"levelOrders": [3, 1, 2], "maxPointDist": 12.5})";
  auto* s = GameSettings::Instance();
  ASSERT_TRUE(s) << "a missing asset is tried again";
  EXPECT_EQ(s->levelOrders, (std::vector<int32_t>{3, 1, 2}));
  EXPECT_FLOAT_EQ(s->maxPointDist, 12.5f);
  EXPECT_EQ(s->tutorialLevelCount, 2) << "fields the asset leaves out keep their defaults";
  EXPECT_FLOAT_EQ(s->scoreToAccept, 0.7f);
  std::filesystem::remove(dir / "Settings" / "GameSettings.json");
  EXPECT_EQ(GameSettings::Instance(), s) << "cached for the process";
}

TEST_F(SettingsAssetTest, MalformedAssetIsAnErrorAndNoSettings) {
  // The text breaks off inside an object, so parsing fails and the result is null rather than
  // half-filled settings.
  std::ofstream(dir / "Settings" / "IQLevelSettings.json") << R"({"data": [ {"levelName": )";
  EXPECT_EQ(IQLevelSettings::Instance(), nullptr);
  // Opening the file again replaces its content, and the next call reads it because the failure
  // was not cached.
  std::ofstream(dir / "Settings" / "IQLevelSettings.json")
      << R"({"levelNumberText": "iq_number", "data": [{"levelName": "iq_1", "requirementLevelNumber": 1},
                                                     {"levelName": "iq_2", "requirementLevelNumber": 5}]})";
  auto* iq = IQLevelSettings::Instance();
  ASSERT_TRUE(iq);
  ASSERT_EQ(iq->data.size(), 2u);
  EXPECT_EQ(iq->data[1].requirementLevelNumber, 5);
}

}  // namespace
}  // namespace df
