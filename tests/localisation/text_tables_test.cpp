// The shipped text tables: one per language the game offers, each parses, holds the same keys
// as English with real texts, its formats take the same arguments, and every text shapes in its
// language's font, so a translation can never break a label that works in English.
#include <gtest/gtest.h>

#include "app/GameApp.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/render/TextLayout.h"
#include "engine/ui/Text.h"
#include "gameplay/GameSettings.h"
#include "localisation/LocaleService.h"
#include "localisation/LocaleTable.h"
#include "platform/Platform.h"
#include "platform/fakes/FakeAppInfo.h"
#include "support/EngineFixture.h"

namespace df {
namespace {

// Loads one table as key to text. A missing file fails the test and gives an empty map, so callers
// must not take an empty result as a valid table.
std::map<std::string, std::string> Table(const std::string& code) {
  std::map<std::string, std::string> out;
  auto doc = Assets::LoadJson("Localization/text_" + code);
  EXPECT_TRUE(doc.has_value()) << code;
  if (!doc) return out;
  std::vector<LocaleData> entries;
  EXPECT_EQ(ParseLocaleEntries(*doc, entries), std::nullopt) << code;
  // emplace refuses a key that is already there, so a repeated id is reported and its first text
  // is kept.
  for (auto& e : entries) EXPECT_TRUE(out.emplace(e.LocaleId, e.Text).second) << code << " repeats " << e.LocaleId;
  return out;
}

// Collects the argument numbers only, without any format suffix. As a set it ignores order and
// repeats: "{1:00} of {0}" and "{0}/{1}" both give 0 and 1, so a translation may reorder its
// arguments.
std::set<std::string> Placeholders(const std::string& text) {
  static const std::regex re(R"(\{(\d+)(:[^}]*)?\})");
  std::set<std::string> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    out.insert((*it)[1]);
  return out;
}

class ShippedTables : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Platform::Install(std::make_unique<FakeAppInfo>());
    LocaleService::SetRecordLanguageSource([] { return std::string("English"); });
  }
  void TearDown() override {
    LocaleService::ResetInstance();
    LocaleService::SetRecordLanguageSource(nullptr);
    Platform::ResetAll();
    EngineTest::TearDown();
  }
  // The code of every text table in the assets folder, from the files themselves.
  static std::vector<std::string> ShippedCodes() {
    std::vector<std::string> codes;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(DF_SOURCE_ASSETS) / "Localization")) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("text_") && name.ends_with(".json")) codes.push_back(name.substr(5, name.size() - 10));
    }
    std::sort(codes.begin(), codes.end());
    return codes;
  }
};

// Every language the game offers ships a table, and every shipped table is one the game can
// choose, holding the same keys as English with real, translated texts taking the same arguments.
TEST_F(ShippedTables, EveryLanguageHasATableWithEnglishKeysAndPlaceholders) {
  std::set<std::string> supported;
  for (const auto& [name, code] : LocaleService::Instance().SupportedLanguages()) supported.insert(code);
  const auto codes = ShippedCodes();
  EXPECT_EQ(std::set<std::string>(codes.begin(), codes.end()), supported) << "one table per language, no other";
  auto en = Table("EN");
  ASSERT_FALSE(en.empty());
  // Loanwords and names many languages write as English does.
  const std::set<std::string> mayMatchEnglish = {"button_ok", "iq_level_number", "level_number", "menu_title",
                                                 "settings_version", "settings_vibration"};
  std::set<std::string> languageNames;
  for (const std::string& code : codes) {
    SCOPED_TRACE(code);
    auto other = Table(code);
    EXPECT_TRUE(languageNames.insert(other["settings_language_name"]).second) << "the language button must tell them apart";
    if (code == "EN") continue;
    for (const auto& [key, text] : en) {
      SCOPED_TRACE(key);
      ASSERT_TRUE(other.count(key)) << "missing in " << code;
      const std::string& translated = other.at(key);
      EXPECT_FALSE(IsBlankText(text));
      EXPECT_FALSE(IsBlankText(translated));
      const bool hasLetters = std::any_of(text.begin(), text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
      if (hasLetters && !mayMatchEnglish.count(key)) {
        EXPECT_NE(translated, text) << "not translated";
      }
      EXPECT_EQ(Placeholders(text), Placeholders(translated));
      // Every format fills cleanly with the arguments its placeholders ask for.
      LogCapture log;
      std::vector<FormatArg> args(Placeholders(text).size(), FormatArg(int64_t{3}));
      FormatArgs(text, args);
      const std::string filled = FormatArgs(translated, args);
      EXPECT_EQ(log.ErrorCount(), 0);
      EXPECT_EQ(filled.find('{'), std::string::npos) << filled;
    }
    for (const auto& [key, text] : other) EXPECT_TRUE(en.count(key)) << key << " missing in EN";
  }
}

// Every text, loaded through the service as the game loads it, shapes in its language's font
// (regular and bold, as the font settings give them) without a single unknown glyph, matched as
// the game matches: among the families its settings name only.
TEST_F(ShippedTables, EveryTextShapesInItsLanguagesFontWithoutUnknownGlyphs) {
  auto settings = Assets::LoadObject<GameSettings>("Settings/GameSettings");
  ASSERT_TRUE(settings);
  CheckFonts();
  auto en = Table("EN");
  LocaleService& locale = LocaleService::Instance();
  for (const auto& [name, code] : locale.SupportedLanguages()) {
    SCOPED_TRACE(name);
    ASSERT_EQ(locale.SetLanguage(name).First, name) << "no table for " << code;
    for (bool bold : {false, true}) {
      Text label;
      settings->ApplyFontStyle(label, bold, false, name);
      ASSERT_TRUE(label.font.empty() || Fonts::Exists(label.font)) << label.font;
      std::string unknown;
      for (const auto& [key, english] : en) {
        label.text = locale.GetString(key);
        ASSERT_EQ(label.text.rfind("[Error=", 0), std::string::npos) << key;
        int unknownGlyphs = 0;
        TextLayouts::Measure(label.StyleAt(label.fontSize, 0), nullptr, &unknownGlyphs);
        if (unknownGlyphs) unknown += " " + key;
      }
      EXPECT_EQ(unknown, "") << "texts with glyphs the font " << label.font << (bold ? " (bold)" : "") << " lacks";
    }
  }
}

TEST_F(ShippedTables, HoldEveryKeyTheGameLooksUp) {
  auto zh = Table("ZH-S");
  for (const char* key : {"level_number", "level_passed", "day_number", "notification_title_return24",
                          "notification_text_return24", "notification_title_return48", "notification_text_return48",
                          "need_brightness"})
    EXPECT_TRUE(zh.count(key)) << key;
  // operator[] adds an empty text for a missing key, so that case fails the comparison instead of
  // throwing.
  EXPECT_EQ(Format(zh["level_number"], 12), "第12关");
  EXPECT_EQ(Format(zh["day_number"], 3), "第3天");
}

}  // namespace
}  // namespace df
