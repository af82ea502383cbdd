/*
 * Checks how the desktop build learns about its surroundings: the player's language, the data
 * folder, the device id and the package id. The free functions for language and folder take the
 * environment as a lookup, and DesktopAppInfo receives the same kind of lookup through its
 * options, so a map can stand in for the real variables. The class tests work in a temporary
 * folder and put files there before asking for a value. What must last between runs is checked by
 * building another DesktopAppInfo on the same folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include "engine/core/Log.h"
#include "platform/SystemLanguage.h"
#include "platform/desktop/DesktopAppInfo.h"
#include "platform/fakes/FakeAppInfo.h"

namespace df {
namespace {

namespace fs = std::filesystem;

// An environment made of a map, so tests never touch the process's own.
EnvLookup Env(std::map<std::string, std::string> vars) {
  // The closure owns the map, so it stays valid after Env returns. A missing name gives nullopt
  // and a variable set to nothing gives an empty string, a difference the tests below depend on.
  return [vars = std::move(vars)](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// Encoding and modifier are ignored, and so is case: DE_at is German. For Chinese a script tag
// beats the region, so zh-Hans-HK is simplified although zh_HK is traditional. C, POSIX, empty and
// unknown locales all end as English.
TEST(SystemLanguage, LocaleToLanguageName) {
  const std::pair<const char*, const char*> cases[] = {
      {"de_DE.UTF-8", "German"},
      {"en_US", "English"},
      {"en_GB.UTF-8@euro", "English"},
      {"fr_CA.ISO-8859-1", "French"},
      {"ru_RU.UTF-8", "Russian"},
      {"es_MX.UTF-8", "Spanish"},
      {"pt_BR.UTF-8", "Portuguese"},
      {"pt_PT", "Portuguese"},
      {"ko_KR.UTF-8", "Korean"},
      {"ja_JP.eucJP", "Japanese"},
      {"it_IT", "Italian"},
      {"th_TH.UTF-8", "Thai"},
      {"id_ID", "Indonesian"},
      {"vi_VN", "Vietnamese"},
      {"pl_PL.UTF-8", "Polish"},
      {"tr_TR.UTF-8", "Turkish"},
      {"nb_NO.UTF-8", "Norwegian"},
      {"sr_RS@latin", "SerboCroatian"},
      {"uk_UA", "Ukrainian"},
      {"zh_CN.UTF-8", "ChineseSimplified"},
      {"zh_SG", "ChineseSimplified"},
      {"zh", "ChineseSimplified"},
      {"zh_TW.UTF-8", "ChineseTraditional"},
      {"zh_HK", "ChineseTraditional"},
      {"zh-Hant-TW", "ChineseTraditional"},
      {"zh-Hans-HK", "ChineseSimplified"},
      {"DE_at", "German"},
      {"C", "English"},
      {"C.UTF-8", "English"},
      {"POSIX", "English"},
      {"", "English"},
      {"xx_YY", "English"},
  };
  for (const auto& [locale, language] : cases) {
    EXPECT_EQ(LanguageFromLocale(locale), language) << "locale " << locale;
  }
}

// The order is LC_ALL, LC_MESSAGES, LANG, and an empty variable counts as not set. LANGUAGE is a
// colon-separated list whose first non-empty entry is used, so :pt_BR:pt gives pt_BR.
TEST(SystemLanguage, MessageLocaleFollowsPrecedenceAndSkipsEmptyValues) {
  EXPECT_EQ(LocaleFromEnvironment(Env({{"LC_ALL", "de_DE"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "ja_JP"}})), "de_DE");
  EXPECT_EQ(LocaleFromEnvironment(Env({{"LC_ALL", ""}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "ja_JP"}})), "fr_FR");
  EXPECT_EQ(LocaleFromEnvironment(Env({{"LC_MESSAGES", ""}, {"LANG", "ja_JP"}})), "ja_JP");
  // LC_CTYPE is about characters, not messages, so on its own it gives no locale.
  EXPECT_EQ(LocaleFromEnvironment(Env({{"LC_CTYPE", "ko_KR"}})), "");
  // LANGUAGE leads when a real locale is set, and is ignored under C.
  EXPECT_EQ(LocaleFromEnvironment(Env({{"LANG", "en_US.UTF-8"}, {"LANGUAGE", ":pt_BR:pt"}})), "pt_BR");
  EXPECT_EQ(LocaleFromEnvironment(Env({{"LANG", "en_US.UTF-8"}, {"LANGUAGE", ""}})), "en_US.UTF-8");
  EXPECT_EQ(LocaleFromEnvironment(Env({{"LANG", "C.UTF-8"}, {"LANGUAGE", "de"}})), "C.UTF-8");
  // LANGUAGE only refines a locale that is already set. Alone it counts for nothing.
  EXPECT_EQ(LocaleFromEnvironment(Env({{"LANGUAGE", "de"}})), "");
  // Runs the whole chain through the class, from the variable to the locale to the language name.
  DesktopAppInfo app({.dataDir = "/tmp/unused", .env = Env({{"LANG", "zh_TW.UTF-8"}})});
  EXPECT_EQ(app.SystemLanguage(), "ChineseTraditional");
}

// The XDG base directory rules treat an empty XDG_DATA_HOME like an unset one and tell programs to
// ignore a relative path. In both cases the folder falls back to .local/share under HOME.
TEST(DataFolder, FollowsXdgRules) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    const char* expected;
  };
  const Case cases[] = {
      {"xdg set", {{"XDG_DATA_HOME", "/data/xdg"}, {"HOME", "/home/p"}}, "/data/xdg/doodlefix"},
      {"xdg empty", {{"XDG_DATA_HOME", ""}, {"HOME", "/home/p"}}, "/home/p/.local/share/doodlefix"},
      {"xdg unset", {{"HOME", "/home/p"}}, "/home/p/.local/share/doodlefix"},
      {"xdg relative is invalid", {{"XDG_DATA_HOME", "rel/dir"}, {"HOME", "/home/p"}}, "/home/p/.local/share/doodlefix"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DefaultDataFolder(Env(c.env)), fs::path(c.expected)) << c.name;
  }
}

// GoogleTest builds a new fixture object for each test, so every test has its own FakeAppInfo to
// take the folder from.
class DesktopAppInfoTest : public ::testing::Test {
 protected:
  FakeAppInfo scratch;  // only for its temporary folder
  fs::path Root() const { return scratch.PersistentDataPath(); }
};

TEST_F(DesktopAppInfoTest, DataFolderIsCreatedOnFirstUse) {
  DesktopAppInfo app({.env = Env({{"XDG_DATA_HOME", (Root() / "xdg").string()}})});
  // Checked after construction and before the first question: building the object alone must not
  // create folders.
  EXPECT_FALSE(fs::exists(Root() / "xdg" / "doodlefix"));
  EXPECT_EQ(app.PersistentDataPath(), (Root() / "xdg" / "doodlefix").string());
  EXPECT_TRUE(fs::is_directory(Root() / "xdg" / "doodlefix"));

  // An explicit dataDir is used as given, with no doodlefix folder added, and missing parent
  // folders are made as well. The empty environment shows that neither HOME nor XDG_DATA_HOME is
  // needed then.
  DesktopAppInfo flagged({.dataDir = (Root() / "flag" / "deep").string(), .env = Env({})});
  EXPECT_EQ(flagged.PersistentDataPath(), (Root() / "flag" / "deep").string());
  EXPECT_TRUE(fs::is_directory(Root() / "flag" / "deep"));
}

TEST_F(DesktopAppInfoTest, DeviceIdIsStableAcrossInstancesOnOneFolder) {
  DesktopAppInfoOptions opts{.dataDir = Root().string(), .env = Env({})};
  // The temporary object is gone after this line, so the next instance can know the id only from
  // the data folder.
  std::string first = DesktopAppInfo(opts).DeviceUniqueIdentifier();
  EXPECT_TRUE(std::regex_match(first, std::regex("[0-9a-f]{32}"))) << first;
  DesktopAppInfo second(opts);
  EXPECT_EQ(second.DeviceUniqueIdentifier(), first);
  // Asked twice on purpose: the answer must not change within one instance either.
  EXPECT_EQ(second.DeviceUniqueIdentifier(), first);

  DesktopAppInfo elsewhere({.dataDir = (Root() / "other").string(), .env = Env({})});
  EXPECT_NE(elsewhere.DeviceUniqueIdentifier(), first) << "another installation gets its own id";
}

TEST_F(DesktopAppInfoTest, DamagedDeviceIdFileIsReplacedAndLogged) {
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // id is read.
  std::ofstream(Root() / DesktopAppInfo::DEVICE_ID_FILE) << "\x01\x02 not an id \xff";
  LogCapture log;
  DesktopAppInfoOptions opts{.dataDir = Root().string(), .env = Env({})};
  std::string id = DesktopAppInfo(opts).DeviceUniqueIdentifier();
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}"))) << id;
  EXPECT_TRUE(log.ContainsError("Device id file"));
  // A new instance reads the folder again, which shows that the replacement was written and not
  // just returned.
  EXPECT_EQ(DesktopAppInfo(opts).DeviceUniqueIdentifier(), id) << "the replacement is kept";
}

// An id does not need the generated form of 32 hex digits to be accepted. Only the line end is
// dropped, so an id file written by hand keeps working.
TEST_F(DesktopAppInfoTest, ExistingIdWithTrailingNewlineIsKept) {
  std::ofstream(Root() / DesktopAppInfo::DEVICE_ID_FILE) << "ABC-123\n";
  EXPECT_EQ(DesktopAppInfo({.dataDir = Root().string(), .env = Env({})}).DeviceUniqueIdentifier(), "ABC-123");
}

TEST_F(DesktopAppInfoTest, FactsAndQuit) {
  DesktopAppInfo app({.dataDir = Root().string(), .assetsDir = "/opt/df/assets", .env = Env({})});
  EXPECT_EQ(app.PackageId(), "com.doodlefix.game");
  EXPECT_EQ(app.ReadOnlyDataPath(), "/opt/df/assets");
  EXPECT_EQ(app.PlatformName(), "Linux");
  EXPECT_TRUE(std::regex_match(app.Version(), std::regex(R"(\d+\.\d+\.\d+)"))) << app.Version();
  EXPECT_NE(app.Version(), "0.0.0") << "the build's version reaches the library";
  EXPECT_FALSE(app.QuitRequested());
  // Quit only records the request, otherwise the test process would end here. Whoever runs the
  // main loop has to ask QuitRequested.
  app.Quit();
  EXPECT_TRUE(app.QuitRequested());

  DesktopAppInfo custom({.dataDir = Root().string(), .packageId = "org.example.other", .env = Env({})});
  EXPECT_EQ(custom.PackageId(), "org.example.other");
  EXPECT_FALSE(custom.ReadOnlyDataPath().empty()) << "falls back to the source tree's assets";
}

// A missing file or key is normal and stays quiet. A file that cannot be parsed, or a value that
// is empty or not a string, is logged as an error. All of these fall back to the default id.
TEST_F(DesktopAppInfoTest, PackageIdComesFromTheDeploymentSettings) {
  struct Case {
    const char* name;
    const char* file;  // null: no settings file
    const char* expected;
    bool logged;
  };
  const Case cases[] = {
      {"no file", nullptr, DesktopAppInfo::DEFAULT_PACKAGE_ID, false},
      {"set", R"({"packageId": "org.example.draw"})", "org.example.draw", false},
      {"key absent", R"({"other": 1})", DesktopAppInfo::DEFAULT_PACKAGE_ID, false},
      {"not a string", R"({"packageId": 5})", DesktopAppInfo::DEFAULT_PACKAGE_ID, true},
      {"empty", R"({"packageId": ""})", DesktopAppInfo::DEFAULT_PACKAGE_ID, true},
      {"malformed", R"({"packageId": )", DesktopAppInfo::DEFAULT_PACKAGE_ID, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own numbered folder, so no settings file is left over for the next one.
    fs::path assets = Root() / ("assets" + std::to_string(n++));
    // An ofstream does not create folders, so without this line the settings would silently not be
    // written.
    fs::create_directories(assets / "Settings");
    if (c.file) std::ofstream(assets / DesktopAppInfo::SETTINGS_FILE) << c.file;
    // Begins before the object is built and anew for each case, so errors count whether they come
    // from the constructor or from PackageId, and none carry over.
    LogCapture log;
    DesktopAppInfo app({.dataDir = Root().string(), .assetsDir = assets.string(), .env = Env({})});
    EXPECT_EQ(app.PackageId(), c.expected);
    EXPECT_EQ(log.ErrorCount() > 0, c.logged);
  }
  // The folder assets1 belongs to the second case, whose file names org.example.draw. Reordering
  // the cases would put another file, or none, up against the option.
  DesktopAppInfo given({.dataDir = Root().string(), .assetsDir = (Root() / "assets1").string(),
                        .packageId = "com.flag.wins", .env = Env({})});
  EXPECT_EQ(given.PackageId(), "com.flag.wins") << "an explicit option beats the file";
}

}  // namespace
}  // namespace df
