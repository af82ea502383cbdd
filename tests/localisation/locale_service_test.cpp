/*
 * Checks how locale tables are parsed and how the service layers, looks up and switches languages.
 * Parsing runs on JSON built in memory, while the service tests write small English, German and
 * Chinese tables as assets and let Locale() start the service on them. Loaded tables merge into
 * one set of keys, so an expected text depends on which languages came before. Tables, settings
 * and the record language must therefore be set before the first Locale() call of a test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/TextLayout.h"
#include "engine/ui/Text.h"
#include "localisation/LocaleService.h"
#include "localisation/LocaleSettings.h"
#include "localisation/LocaleTable.h"
#include "locale_fixture.h"

namespace df {
namespace {

using ::testing::ElementsAre;

// --- Text asset parsing --------------------------------------------------------------------

TEST(LocaleEntries, ReadsIdsAndTextsWithBlankForMissingText) {
  // Six objects give four entries. The two without a usable id are dropped silently, and a missing
  // or null text becomes one space, which later lookups treat as blank.
  Json doc = Json::parse(R"([
    {"id": "a", "text": "Alpha", "comment": "ignored"},
    {"id": "b"},
    {"id": "c", "text": null},
    {"text": "no id, no entry"},
    {"id": null, "text": "null id, no entry"},
    {"id": "a", "text": "Again"}
  ])");
  std::vector<LocaleData> out;
  // The result is an optional error, so nullopt means success.
  ASSERT_EQ(ParseLocaleEntries(doc, out), std::nullopt);
  std::vector<std::string> flat;
  for (const auto& e : out) flat.push_back(e.ToString());
  // Duplicates are kept in order; the table's "add or replace" makes the last one win.
  EXPECT_THAT(flat, ElementsAre("[id=a, Text=Alpha]", "[id=b, Text= ]", "[id=c, Text= ]", "[id=a, Text=Again]"));
}

// The fault sits at the root or after a good first entry, so a parser that kept what it had read
// so far would fail here.
TEST(LocaleEntries, MalformedDocumentsAreRejectedWhole) {
  const char* cases[] = {
      R"({"id": "a", "text": "not an array"})",
      R"([{"id": "a", "text": "ok"}, "not an object"])",
      R"([{"id": "a", "text": "ok"}, {"id": 7, "text": "number id"}])",
      R"([{"id": "a", "text": "ok"}, {"id": "b", "text": ["list"]}])",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    // The stale entry proves that a failed parse empties the caller's vector, rather than leaving
    // old contents or the good first entry in it.
    std::vector<LocaleData> out{{"stale", "x"}};
    EXPECT_NE(ParseLocaleEntries(Json::parse(text), out), std::nullopt);
    EXPECT_TRUE(out.empty());
  }
}

TEST(LocaleEntries, BlankMeansWhiteSpaceOnlyIncludingUnicodeSpaces) {
  // The last case is the first byte of U+3000 alone (E3 80 80 in UTF-8). A cut sequence must count
  // as text, even though the whole character counts as a space.
  struct Case {
    const char* text;
    bool blank;
  } cases[] = {{"", true},        {" ", true},           {"\t\n ", true}, {"\u3000", true},  // ideographic space
               {"\u00A0", true},  {" x ", false},        {"\u4F60", false}, {"\xE3", false}};  // truncated UTF-8
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsBlankText(c.text), c.blank);
  }
}

// --- The service ---------------------------------------------------------------------------

class LocaleServiceTest : public test::LocaleTest {
 protected:
  // The base set-up goes first, because app_ and the asset helpers belong to that fixture.
  void SetUp() override {
    LocaleTest::SetUp();
    // Not English: a first language of English would hide which keys Chinese lacks.
    app_->systemLanguage = "German";
    // English fills three of the keys Chinese leaves blank but has no blank_everywhere, so both
    // outcomes of the blank fallback can be tested.
    WriteTable("EN", R"([
      {"id": "hello", "text": "Hello"},
      {"id": "only_en", "text": "English only"},
      {"id": "blank_zh", "text": "Filled from English"},
      {"id": "null_zh", "text": "Null in Chinese"},
      {"id": "missing_text_zh", "text": "No text in Chinese"},
      {"id": "list", "text": "a,b"}
    ])");
    WriteTable("DE", R"([
      {"id": "hello", "text": "Hallo"},
      {"id": "only_de", "text": "Nur Deutsch"}
    ])");
    // The blanks come in different forms: spaces, null and no text at all. The list has an empty
    // middle piece and a trailing comma for the splitting test.
    WriteTable("ZH-S", R"([
      {"id": "hello", "text": "你好"},
      {"id": "blank_zh", "text": "  "},
      {"id": "null_zh", "text": null},
      {"id": "missing_text_zh"},
      {"id": "blank_everywhere", "text": " "},
      {"id": "list", "text": "甲,,乙,"}
    ])");
  }
};

// A load adds or replaces keys and removes none. German brings hello and only_de, then Chinese
// replaces hello, so only_de still answers in German. English is held apart from these keys, which
// is why only_en is an error.
TEST_F(LocaleServiceTest, StartLoadsRecordLanguageThenChineseKeepingKeysChineseLacks) {
  recordLanguage = "German";
  app_->systemLanguage = "Russian";  // not used: the record has a language
  LogCapture log;
  LocaleService& l = Locale();
  EXPECT_EQ(l.CurrentLanguage(), "ChineseSimplified");
  EXPECT_EQ(l.GetString("hello"), "你好");
  EXPECT_EQ(l.GetString("only_de"), "Nur Deutsch");
  // English is only the blank-entry fallback, never the first language.
  EXPECT_EQ(l.GetString("only_en"), "[Error=only_en]");

  std::vector<std::string> lines;
  for (const auto& line : log.Lines()) lines.push_back(line.text);
  // The match is exact: an extra log line during the start, or another order of loading, fails the
  // test. The capture has to exist before Locale() runs the start.
  EXPECT_THAT(lines, ElementsAre("Default Language changed: English", "Language changed: German, result: German",
                                 "Language changed: ChineseSimplified, result: ChineseSimplified",
                                 "<color=yellow>LocaleService Run</color>"));
}

// The build's settings and the run's --language decide where the start ends; the record (or
// the system) language only supplies what a forced table lacks.
TEST_F(LocaleServiceTest, StartFollowsTheRunLanguageThenTheForcedOneThenTheRecord) {
  // Only this test has a Japanese table, so its greeting can come from nothing but the run
  // language.
  WriteTable("JA", R"([{"id": "hello", "text": "こんにちは"}])");
  struct Case {
    const char* name;
    const char* settings;  // the LocaleSettings file; null: none
    const char* run;
    const char* record;
    const char* language;  // CurrentLanguage at the end
    const char* hello;
    bool error;
  } cases[] = {
      {"no file: the shipped rule", nullptr, "", "German", "ChineseSimplified", "你好", false},
      {"forced Chinese", R"({"forcedLanguage": "ChineseSimplified"})", "", "German", "ChineseSimplified", "你好", false},
      {"none: the record", R"({"forcedLanguage": null, "showLanguageButton": true})", "", "German", "German", "Hallo", false},
      {"none, no record: the system (no table: English)", R"({"forcedLanguage": ""})", "", "", "English", "Hello", false},
      {"the run wins over the forced one", R"({"forcedLanguage": "ChineseSimplified"})", "Japanese", "German", "Japanese",
       "こんにちは", false},
      {"an unknown forced name is none", R"({"forcedLanguage": "Klingon"})", "", "German", "German", "Hallo", true},
      {"a broken file keeps the shipped rule", R"({"forcedLanguage": 7})", "", "German", "ChineseSimplified", "你好", true},
  };
  app_->systemLanguage = "Russian";  // no Russian table here: English
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both singletons go before each row changes its inputs. The language is chosen while the
    // service starts, so a surviving instance would still show the previous row's choice.
    LocaleService::ResetInstance();
    LocaleSettings::ResetInstance();
    // Without this, the row with null settings would read a file left by an earlier row and would
    // not test the missing file.
    RemoveAsset("Settings/LocaleSettings");
    if (c.settings) WriteAsset("Settings/LocaleSettings", c.settings);
    LocaleSettings::SetRunLanguage(c.run);
    recordLanguage = c.record;
    LogCapture log;
    // This first call starts the service, so errors about the settings land in the capture made
    // just above.
    EXPECT_EQ(Locale().CurrentLanguage(), c.language);
    EXPECT_EQ(Locale().GetString("hello"), c.hello);
    EXPECT_EQ(log.ErrorCount() > 0, c.error);
    if (c.error) {
      EXPECT_TRUE(log.ContainsError("LocaleSettings"));
    }
  }
  // The run language is set through a static call, so it is cleared here lest it decide the
  // language of later tests.
  LocaleSettings::SetRunLanguage("");
  LocaleSettings::ResetInstance();
}

// The texts show which language came first: only_en answers because English was loaded as an
// ordinary language, and only_de fails because German never was. Chinese still ends the start, as
// no settings file says otherwise.
TEST_F(LocaleServiceTest, StartFallsBackToSystemLanguageWhenRecordHasNone) {
  recordLanguage = "";
  app_->systemLanguage = "English";
  EXPECT_EQ(Locale().GetString("only_en"), "English only");
  EXPECT_EQ(Locale().GetString("only_de"), "[Error=only_de]");
  EXPECT_EQ(Locale().CurrentLanguage(), "ChineseSimplified");
}

TEST_F(LocaleServiceTest, UnknownNameOrMissingAssetLoadsEnglish) {
  struct Case {
    const char* lang;
    const char* current;
    const char* code;
  } cases[] = {
      {"Klingon", "English", "EN"},
      {"Chinese", "English", "EN"},   // the generic platform name is not in the table
      {"Thai", "English", "EN"},      // supported, but no asset ships
      {"German", "German", "DE"},
  };
  LocaleService& l = Locale();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    bool called = false;
    // The pair names the language really loaded and its code, not the one asked for: Thai returns
    // English and EN. The callback runs on a fallback as well, so callers may wait for it.
    auto result = l.SetLanguage(c.lang, [&] { called = true; });
    EXPECT_EQ(result.First, c.current);
    EXPECT_EQ(result.Second, c.code);
    EXPECT_EQ(l.CurrentLanguage(), c.current);
    EXPECT_TRUE(called);
  }
  EXPECT_EQ(l.GetString("only_en"), "English only");  // loaded by the fallbacks, kept since
}

// An existing but blank key never gives the error marker. With no English text to replace it,
// blank_everywhere returns its own single space.
TEST_F(LocaleServiceTest, LookUpsFallBackToEnglishOnlyForBlankEntries) {
  struct Case {
    const char* key;
    const char* expected;
  } cases[] = {
      {"hello", "你好"},
      {"blank_zh", "Filled from English"},         // white space only
      {"null_zh", "Null in Chinese"},              // null text is stored as one space
      {"missing_text_zh", "No text in Chinese"},   // absent text likewise
      {"blank_everywhere", " "},                   // blank, and English has no such key
      {"only_en", "[Error=only_en]"},              // missing stays an error even though English has it
      {"nowhere", "[Error=nowhere]"},
  };
  LocaleService& l = Locale();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(l.GetString(c.key), c.expected);
  }
}

TEST_F(LocaleServiceTest, StringArraysKeepEmptyPieces) {
  // Each separator adds a piece: three commas give four pieces, the last one empty.
  EXPECT_THAT(Locale().GetStringArray("list", ','), ElementsAre("甲", "", "乙", ""));
  EXPECT_THAT(Locale().GetStringArray("hello", ','), ElementsAre("你好"));
  // The lookup comes before the split, so a missing key splits its own error marker at the equals
  // sign.
  EXPECT_THAT(Locale().GetStringArray("nowhere", '='), ElementsAre("[Error", "nowhere]"));
}

// SetString writes into the same keys that tables load into. German has hello and replaces the
// override, but has no custom, so that one stays.
TEST_F(LocaleServiceTest, OverridesLastUntilATableWithTheKeyLoads) {
  LocaleService& l = Locale();
  l.SetString("hello", "Override");
  l.SetString("custom", "Mine");
  EXPECT_TRUE(l.IsContainsLocale("custom"));
  EXPECT_EQ(l.GetString("hello"), "Override");
  l.SetLanguage("German");
  EXPECT_EQ(l.GetString("hello"), "Hallo");
  EXPECT_EQ(l.GetString("custom"), "Mine");
}

TEST_F(LocaleServiceTest, MalformedTableIsLoggedWithItsPathAndChangesNothing) {
  LocaleService& l = Locale();
  // The three contents fail at different stages: unfinished JSON, a root that is no array, and a
  // bad entry after a good one. Loading the third in part would show Bonjour.
  const std::string broken[] = {"[{\"id\": \"hello\", \"text\": \"Bonjour\"", R"({"hello": "Bonjour"})",
                                R"([{"id": "hello", "text": "Bonjour"}, {"id": "x", "text": 3}])"};
  for (const auto& content : broken) {
    SCOPED_TRACE(content);
    WriteTable("FR", content);
    LogCapture log;
    l.SetLanguage("French");
    EXPECT_TRUE(log.ContainsError("Localization/text_FR")) << "the error names the asset";
    // A broken table differs from an absent one: an absent one switches to English, while here
    // hello stays Chinese.
    EXPECT_EQ(l.GetString("hello"), "你好");
    EXPECT_EQ(l.GetString("blank_zh"), "Filled from English");
  }
}

TEST_F(LocaleServiceTest, BrokenEnglishTableLeavesNoFallbackButNoCrash) {
  WriteTable("EN", "not json");
  // The English table is read during the start, so the capture must be in place before Locale() is
  // called.
  LogCapture log;
  LocaleService& l = Locale();
  EXPECT_TRUE(log.ContainsError("Localization/text_EN"));
  EXPECT_EQ(l.GetString("hello"), "你好");
  // With no English text to turn to, the blank Chinese value comes back as stored, both spaces
  // included.
  EXPECT_EQ(l.GetString("blank_zh"), "  ");
}

TEST_F(LocaleServiceTest, LanguageChangeRaisesEventThenProducersThenCallback) {
  LocaleService& l = Locale();
  std::vector<std::string> order;
  auto label = GameObject::Create("label")->AddComponent<Text>();
  Connection token = l.onLanguageChanged.Add([&] { order.push_back("event"); });
  // Registration runs the producer once and writes its result to the label. That first run is also
  // recorded in order, hence the clear before the language change.
  l.AddLocalizedFieldAction(label, [&] {
    order.push_back("producer");
    return LocaleService::Instance().GetString("hello") + "!";
  });
  EXPECT_EQ(label->text, "你好!") << "set at once on registration";
  order.clear();
  l.SetLanguage("German", [&] { order.push_back("callback"); });
  EXPECT_THAT(order, ElementsAre("event", "producer", "callback"));
  EXPECT_EQ(label->text, "Hallo!");
  // The handler holds a reference to the local vector, so it is taken off the event before the
  // vector goes away.
  l.onLanguageChanged.Remove(token);
}

TEST_F(LocaleServiceTest, ProducersOfDestroyedLabelsAreDroppedWithoutSkippingTheNext) {
  LocaleService& l = Locale();
  std::vector<Text*> labels;
  for (const char* name : {"a", "b", "c", "d"}) labels.push_back(GameObject::Create(name)->AddComponent<Text>());
  // Registration counts as one run, so a living label ends at 2 after one language change and a
  // destroyed one stays at 1.
  int runs[4] = {};
  for (int i = 0; i < 4; ++i)
    l.AddLocalizedFieldAction(labels[i], [&runs, i] {
      ++runs[i];
      return std::to_string(i);
    });
  // Two neighbours gone: the walk must not skip the entry that moves into a removed place.
  GameObject::DestroyImmediate(labels[1]->gameObject());
  GameObject::DestroyImmediate(labels[2]->gameObject());
  l.SetLanguage("German");
  // If the walk stepped on after removing entry 1, entry 2 would slide into its place and be
  // missed, leaving three entries instead of two.
  EXPECT_EQ(l.LocalizedFieldAction().size(), 2u);
  EXPECT_EQ(runs[0], 2);
  EXPECT_EQ(runs[1], 1);
  EXPECT_EQ(runs[2], 1);
  EXPECT_EQ(runs[3], 2);
}

// Taken from the service itself, not copied: every language of the table, given a table
// under its code, is loaded by its name and sets a shaping language, so a code that names no
// asset or lacks its shaping tag fails here instead of quietly showing English.
TEST_F(LocaleServiceTest, EveryLanguageLoadsTheTableNamedByItsCode) {
  LocaleService& l = Locale();
  const auto langs = l.SupportedLanguages();
  // An empty list would let the loops below pass without checking anything.
  ASSERT_FALSE(langs.empty());
  EXPECT_EQ(langs.front().first, "English") << "the fallback starts the settings window's cycle";
  std::set<std::string> names, codes;
  for (const auto& [name, code] : langs) {
    EXPECT_TRUE(names.insert(name).second) << name << " twice";
    EXPECT_TRUE(codes.insert(code).second) << code << " twice";
    // Each table holds its own code as the text of one shared key, so the lookup below reveals
    // which asset was really loaded.
    WriteTable(code, R"([{"id": "whose", "text": ")" + code + R"("}])");
  }
  // The service has already read some of these assets at its start, so the cache is emptied to
  // make the new contents count.
  Assets::ClearCache();
  for (const auto& [name, code] : langs) {
    SCOPED_TRACE(name);
    auto result = l.SetLanguage(name);
    EXPECT_EQ(result.First, name);
    EXPECT_EQ(result.Second, code);
    EXPECT_EQ(l.GetString("whose"), code);
    EXPECT_FALSE(TextLayouts::Language().empty()) << "no shaping language for " << code;
    EXPECT_EQ(l.GetLanguageCode(name), code);
  }
  // Names are matched exactly; codes use their odd forms verbatim (asset names depend on them).
  EXPECT_EQ(l.GetLanguageCode("english"), std::nullopt);
  EXPECT_EQ(l.GetLanguageCode("Spanish(LATAM)"), "ES_LA");
  EXPECT_EQ(l.GetLanguageCode("Portuguese"), "PT-EU");
}

// One code joins its parts with an underscore, the other with a hyphen. Since the code is part of
// the asset name, tidying either would miss the file and load English.
TEST_F(LocaleServiceTest, CodesNameTheirAssetsVerbatim) {
  WriteTable("ES_LA", R"([{"id": "hello", "text": "Hola LATAM"}])");
  WriteTable("PT-BR", R"([{"id": "hello", "text": "Ola BR"}])");
  LocaleService& l = Locale();
  struct Case {
    const char* lang;
    const char* code;
    const char* hello;
  } cases[] = {{"Spanish(LATAM)", "ES_LA", "Hola LATAM"}, {"Portuguese(BR)", "PT-BR", "Ola BR"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    auto result = l.SetLanguage(c.lang);
    EXPECT_EQ(result.First, c.lang);
    EXPECT_EQ(result.Second, c.code);
    EXPECT_EQ(l.GetString("hello"), c.hello);
  }
}

// A replaced text keeps its key's place, so hello stays first although Chinese loads after German.
// "Nur Deutsch" then gives "Nur Detsch", as its second u was already seen.
TEST_F(LocaleServiceTest, CharListHasEveryCharacterOnceInFirstSeenOrder) {
  recordLanguage = "German";
  LocaleService& l = Locale();
  // Two of these three characters occur in the Chinese texts, so only the a is new.
  l.SetString("extra", "乙你a");
  // Table order: hello (now Chinese), only_de, the Chinese-only keys, extra.
  EXPECT_EQ(l.CharList(), "你好Nur Detsch甲,乙a");
  LogCapture log;
  l.PrintCharList();
  EXPECT_TRUE(log.ContainsInfo("你好Nur Detsch甲,乙a"));
}

}  // namespace
}  // namespace df
