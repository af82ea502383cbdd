// The shipped text tables: each parses, names a language the game offers, holds the same keys
// as English with real texts, and its formats take the same arguments, so a translation can
// never break a label that works in English.
#include <gtest/gtest.h>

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
#include "localisation/LocaleService.h"
#include "localisation/LocaleTable.h"
#include "platform/Platform.h"
#include "platform/fakes/FakeAppInfo.h"
#include "support/EngineFixture.h"

namespace df {
namespace {

std::map<std::string, std::string> Table(const std::string& code) {
  std::map<std::string, std::string> out;
  auto doc = Assets::LoadJson("Localization/text_" + code);
  EXPECT_TRUE(doc.has_value()) << code;
  if (!doc) return out;
  std::vector<LocaleData> entries;
  EXPECT_EQ(ParseLocaleEntries(*doc, entries), std::nullopt) << code;
  for (auto& e : entries) EXPECT_TRUE(out.emplace(e.LocaleId, e.Text).second) << code << " repeats " << e.LocaleId;
  return out;
}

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

// Every shipped table is one the game can choose (its code is in the service's language table),
// and holds the same keys as English with real, translated texts taking the same arguments.
TEST_F(ShippedTables, EveryTableIsASupportedLanguageWithEnglishKeysAndPlaceholders) {
  std::set<std::string> supported;
  for (const auto& [name, code] : LocaleService::Instance().SupportedLanguages()) supported.insert(code);
  const auto codes = ShippedCodes();
  ASSERT_TRUE(std::count(codes.begin(), codes.end(), "EN")) << "English is every other language's fallback";
  ASSERT_GT(codes.size(), 1u);
  auto en = Table("EN");
  ASSERT_FALSE(en.empty());
  for (const std::string& code : codes) {
    SCOPED_TRACE(code);
    EXPECT_TRUE(supported.count(code)) << "text_" << code << " ships, but no language has that code";
    if (code == "EN") continue;
    auto other = Table(code);
    for (const auto& [key, text] : en) {
      SCOPED_TRACE(key);
      ASSERT_TRUE(other.count(key)) << "missing in " << code;
      const std::string& translated = other.at(key);
      EXPECT_FALSE(IsBlankText(text));
      EXPECT_FALSE(IsBlankText(translated));
      const bool hasLetters = std::any_of(text.begin(), text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
      if (hasLetters) {
        EXPECT_NE(translated, text) << "not translated";
      }
      EXPECT_EQ(Placeholders(text), Placeholders(translated));
      // Every format fills cleanly with the arguments its placeholders ask for.
      LogCapture log;
      std::vector<FormatArg> args(Placeholders(text).size(), FormatArg(int64_t{3}));
      FormatArgs(text, args);
      FormatArgs(translated, args);
      EXPECT_EQ(log.ErrorCount(), 0);
    }
    for (const auto& [key, text] : other) EXPECT_TRUE(en.count(key)) << key << " missing in EN";
  }
}

TEST_F(ShippedTables, HoldEveryKeyTheGameLooksUp) {
  auto zh = Table("ZH-S");
  for (const char* key : {"level_number", "level_passed", "day_number", "notification_title_return24",
                          "notification_text_return24", "notification_title_return48", "notification_text_return48",
                          "need_brightness"})
    EXPECT_TRUE(zh.count(key)) << key;
  EXPECT_EQ(Format(zh["level_number"], 12), "第12关");
  EXPECT_EQ(Format(zh["day_number"], 3), "第3天");
}

}  // namespace
}  // namespace df
