// The shipped text tables: both parse, hold the same keys with real texts, and their formats
// take the same arguments, so a translation can never break a label that works in English.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "localisation/LocaleTable.h"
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

class ShippedTables : public test::EngineTest {};

TEST_F(ShippedTables, EnglishAndChineseHoldTheSameKeysWithMatchingPlaceholders) {
  auto en = Table("EN");
  auto zh = Table("ZH-S");
  // An empty table would skip the loop below and pass without checking anything.
  ASSERT_FALSE(en.empty());
  for (const auto& [key, text] : en) {
    SCOPED_TRACE(key);
    // Must stop the test here, since at() below throws on a missing key.
    ASSERT_TRUE(zh.count(key)) << "missing in ZH-S";
    const std::string& zhText = zh.at(key);
    EXPECT_FALSE(IsBlankText(text));
    EXPECT_FALSE(IsBlankText(zhText));
    // In UTF-8 every byte of a non-ASCII character is 0x80 or above. The cast is needed because
    // plain char may be signed, which would make those bytes negative.
    bool hasCjk = std::any_of(zhText.begin(), zhText.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    EXPECT_TRUE(hasCjk) << "not translated: " << zhText;
    EXPECT_EQ(Placeholders(text), Placeholders(zhText));
    // Every format fills cleanly with the arguments its placeholders ask for.
    LogCapture log;
    // One argument per distinct number, which is enough only when numbering starts at 0 without
    // gaps: {0} and {1} get two arguments.
    std::vector<FormatArg> args(Placeholders(text).size(), FormatArg(int64_t{3}));
    FormatArgs(text, args);
    FormatArgs(zhText, args);
    EXPECT_EQ(log.ErrorCount(), 0);
  }
  // The loop above finds keys missing in Chinese; this one finds those missing in English.
  for (const auto& [key, text] : zh) EXPECT_TRUE(en.count(key)) << key << " missing in EN";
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
