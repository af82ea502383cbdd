// Asset bundles on a small folder of real bundle files: loads pull in everything a bundle
// depends on (each bundle once), asynchronous loads answer on a later frame, unloading keeps
// what was taken, and names that would leave the bundles folder or missing files are logged
// without a crash.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "services/AbManager.h"
#include "services/XluaManager.h"
#include "support/EngineFixture.h"

namespace df {
namespace {

namespace fs = std::filesystem;

// Builds a small tree of bundles on disk for each test and points AbManager at it. A test asks for
// bundles or assets by name, then checks the returned asset or instance, the names left in abDic
// and the errors logged. The manager keeps its bundles and manifest from one load to the next, so
// tables that reuse it call ClearAb before each row. Asynchronous loads need frames to be run
// before their callbacks answer.
class Bundles : public test::EngineTest {
 protected:
  void SetUp() override {
    test::EngineTest::SetUp();
    // The process id keeps test processes that run side by side in separate folders. Anything left
    // under the same name is removed first, since a stray bundle folder could make a missing one
    // appear to exist.
    _root = fs::temp_directory_path() / ("df_bundles_" + std::to_string(::getpid()));
    fs::remove_all(_root);
    // Each entry lists direct dependencies only: pack names ui and ui names common, so loading
    // pack has to follow two steps. loop and loop2 name each other, and gone names a bundle that
    // has no folder.
    Write("bundles/Android/AssetBundleManifest.json",
          R"({"bundles": {"pack": ["ui"], "ui": ["common"], "extra": ["common"], "common": [],
                          "loop": ["loop2"], "loop2": ["loop"], "gone": ["nothere"], "packs/winter": []}})");
    Write("bundles/common/palette.json", R"({"colours": ["#3a3a3a", "#f5c542"]})");
    Write("bundles/common/readme.txt", "shared art");
    Write("bundles/ui/Banner.json", R"({"name": "Banner", "children": [{"name": "BannerText"}]})");
    Write("bundles/pack/level.json", R"({"number": 7})");
    Write("bundles/extra/note.txt", "extra");
    Write("bundles/loop/a.txt", "a");
    Write("bundles/loop2/b.txt", "b");
    Write("bundles/gone/x.txt", "x");
    Write("bundles/packs/winter/snow.txt", "snow");
    Write("outside/secret.txt", "not a bundle");
    // Both link targets exist, so the rows that use them fail because of the link and not because
    // a file is missing.
    fs::create_directory_symlink(_root / "outside", _root / "bundles" / "linked");
    fs::create_symlink(_root / "outside" / "secret.txt", _root / "bundles" / "common" / "secret.txt");
    _ab = AbManager::GetInstance();
    _ab->mainAbPath = (_root / "bundles").string() + "/";
  }
  void TearDown() override {
    test::EngineTest::TearDown();
    fs::remove_all(_root);
  }
  // Missing parent folders are made on the way, so files can be written in any order. The
  // temporary stream closes at the end of its statement, which puts the text on disk before the
  // next line runs.
  void Write(const std::string& relative, const std::string& text) {
    fs::create_directories((_root / relative).parent_path());
    std::ofstream(_root / relative) << text;
  }
  // Copies the names into an ordered set, so a comparison does not depend on the order in which
  // abDic holds them.
  std::set<std::string> Loaded() const {
    std::set<std::string> names;
    for (const auto& [name, bundle] : _ab->abDic) names.insert(name);
    return names;
  }

  fs::path _root;
  AbManager* _ab = nullptr;
};

TEST_F(Bundles, LoadsUnloadsAndRefusesByTheTable) {
  struct Case {
    const char* name;
    std::function<bool(AbManager&)> act;  // true when the load gave what was asked
    bool succeeds;
    // Compared exactly, so a row also states what a failed load leaves behind.
    std::set<std::string> loaded;  // abDic afterwards
    const char* error;             // "" for none
  };
  // Success, loaded bundles and errors vary independently. The cycle succeeds yet logs an error, a
  // missing asset leaves its bundle loaded, gone stays in abDic although its dependency failed,
  // and a refused bundle name leaves abDic empty.
  const Case cases[] = {
      {"a chain of dependencies loads to its end",
       [](AbManager& ab) {
         // The asset is asked for without its extension: "level" finds level.json, whose number is
         // 7. Only pack is named, so ui and common can come only from the manifest.
         BundleResult r = ab.LoadRes("pack", "level");
         return r && r.asset->type == BundleAssetType::Data && r.asset->json["number"] == 7;
       },
       true, {"pack", "ui", "common"}, ""},
      {"a template comes back as a new instance",
       [](AbManager& ab) {
         BundleResult r = ab.LoadRes("ui", "Banner", BundleAssetType::Template);
         return r && r.instance && r.instance->name == "Banner" && r.instance->FindChild("BannerText");
       },
       true, {"ui", "common"}, ""},
      {"a bundle name with parts", [](AbManager& ab) { return ab.LoadRes("packs/winter", "snow").asset->text == "snow"; },
       true, {"packs/winter"}, ""},
      {"an asset of another type", [](AbManager& ab) { return bool(ab.LoadRes("common", "readme", BundleAssetType::Template)); },
       false, {"common"}, "is not of type template"},
      {"a cycle in the manifest is cut", [](AbManager& ab) { return ab.LoadMainAB("loop"); }, true, {"loop", "loop2"},
       "depends on itself"},
      {"a missing dependency", [](AbManager& ab) { return ab.LoadMainAB("gone"); }, false, {"gone"}, "cannot load bundle 'nothere'"},
      {"a missing bundle", [](AbManager& ab) { return bool(ab.LoadRes("nothere", "x")); }, false, {}, "does not exist"},
      {"a missing asset", [](AbManager& ab) { return bool(ab.LoadRes("common", "nothere")); }, false, {"common"}, "has no asset"},
      {"a linked asset is not listed", [](AbManager& ab) { return bool(ab.LoadRes("common", "secret")); }, false, {"common"},
       "has no asset"},
      {"parent folder", [](AbManager& ab) { return ab.LoadMainAB("../outside"); }, false, {}, "refused"},
      {"parent inside a name", [](AbManager& ab) { return ab.LoadMainAB("ui/../../outside"); }, false, {}, "refused"},
      {"absolute path", [](AbManager& ab) { return ab.LoadMainAB("/etc"); }, false, {}, "refused"},
      {"backslash", [](AbManager& ab) { return ab.LoadMainAB("ui\\..\\x"); }, false, {}, "refused"},
      {"empty name", [](AbManager& ab) { return ab.LoadMainAB(""); }, false, {}, "refused"},
      {"a link to a folder outside", [](AbManager& ab) { return ab.LoadMainAB("linked"); }, false, {}, "is a link"},
      {"an asset name reaching out", [](AbManager& ab) { return bool(ab.LoadRes("common", "../ui/Banner")); }, false, {"common"},
       "refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, bundles from the row before would still be in abDic and the exact comparison
    // would fail. The log capture starts after it, so only the row's own load is judged.
    _ab->ClearAb();
    LogCapture log;
    EXPECT_EQ(c.act(*_ab), c.succeeds);
    EXPECT_EQ(Loaded(), c.loaded);
    if (*c.error) EXPECT_TRUE(log.ContainsError(c.error)) << (log.Lines().empty() ? "" : log.Lines().back().text);
    else EXPECT_EQ(log.ErrorCount(), 0);
  }
}

TEST_F(Bundles, SharedDependencyLoadsOnceAndUnloadKeepsWhatWasTaken) {
  ASSERT_TRUE(_ab->LoadMainAB("ui"));
  // Remembers the entry made while loading ui, to show that loading extra, which also needs
  // common, leaves that same entry in place.
  const auto common = _ab->abDic.at("common");
  ASSERT_TRUE(_ab->LoadMainAB("extra"));
  EXPECT_EQ(_ab->abDic.at("common"), common) << "loaded once, shared";
  EXPECT_EQ(Loaded(), (std::set<std::string>{"ui", "extra", "common"}));

  BundleResult banner = _ab->LoadRes("ui", "Banner");
  BundleResult note = _ab->LoadRes("extra", "note");
  // Only the named bundle goes: common came in with ui but stays, and extra still depends on it.
  _ab->Unload("ui");
  _ab->Unload("not-loaded");  // nothing
  EXPECT_EQ(Loaded(), (std::set<std::string>{"extra", "common"}));
  // A frame runs first, so that a destruction put off until the frame's end would show in the
  // search below.
  Frames(1);
  EXPECT_NE(GameObject::Find("Banner"), nullptr) << "an instance outlives its bundle";
  _ab->ClearAb();
  EXPECT_TRUE(_ab->abDic.empty());
  EXPECT_EQ(_ab->mainAb, nullptr);
  EXPECT_EQ(_ab->bundleManifest, nullptr);
  // The result shares ownership of its asset, so the text can still be read after the clear has
  // emptied abDic.
  EXPECT_EQ(note.asset->text, "extra");
  // Loading again after a clear reads the manifest again.
  EXPECT_TRUE(_ab->LoadRes("pack", "level"));
  EXPECT_NE(_ab->bundleManifest, nullptr);
}

TEST_F(Bundles, AsyncLoadsAnswerOnALaterFrame) {
  int answers = 0;
  BundleResult got, failed;
  // Filled in beforehand so that it does not start out empty: the final check passes only if the
  // callback replaced it with an empty result.
  failed.asset = std::make_shared<BundleAsset>();
  _ab->LoadResAsync("ui", "Banner", [&](BundleResult r) { ++answers, got = r; });
  _ab->LoadResAsync("ui", "nothere", [&](BundleResult r) { ++answers, failed = r; });
  EXPECT_EQ(answers, 0) << "never in the call itself";
  EXPECT_EQ(Loaded(), (std::set<std::string>{"ui", "common"})) << "the bundles load at once, the asset in the background";
  // The read runs on another thread: give it real time between frames.
  for (int i = 0; i < 5000 && answers < 2; ++i) {
    // Answers are handed over while frames run, so sleeping alone would not bring them. The loop
    // stops at the second answer, or gives up after 5000 rounds of at least 1 ms each, about five
    // seconds.
    Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(answers, 2);
  ASSERT_TRUE(got);
  ASSERT_NE(got.instance, nullptr);
  EXPECT_EQ(got.instance->name, "Banner");
  EXPECT_FALSE(failed) << "a missing asset answers with nothing";
}

TEST_F(Bundles, MissingManifestIsLoggedAndNothingLoads) {
  struct Case {
    const char* name;
    const char* manifest;  // nullptr: no file
    const char* error;
  };
  const Case cases[] = {
      {"no file", nullptr, "no readable manifest"},
      {"not JSON", "{", "no readable manifest"},
      {"no bundles object", R"({"bundle": {}})", "no \"bundles\" object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing a file that is not there is no error, so this works whatever the previous row left.
    // The clear that follows makes the manager read the manifest again instead of using one it
    // holds.
    fs::remove(_root / "bundles/Android/AssetBundleManifest.json");
    if (c.manifest) Write("bundles/Android/AssetBundleManifest.json", c.manifest);
    _ab->ClearAb();
    LogCapture log;
    EXPECT_FALSE(_ab->LoadRes("common", "readme"));
    EXPECT_TRUE(_ab->abDic.empty());
    EXPECT_TRUE(log.ContainsError(c.error));
  }
  // With the whole folder gone the failure comes a step earlier: the main bundle itself cannot be
  // loaded, so the error names 'Android' and not its manifest.
  fs::remove_all(_root / "bundles/Android");
  _ab->ClearAb();
  LogCapture log;
  EXPECT_FALSE(_ab->LoadMainAB("common"));
  EXPECT_TRUE(log.ContainsError("cannot load bundle 'Android'"));
}

// The auto-made singletons live on an object of their own that survives scene loads.
TEST_F(Bundles, AutoSingletonsMakeOneObjectNamedAfterTheirType) {
  XluaManager* x = XluaManager::GetInstance();
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(XluaManager::GetInstance(), x);
  EXPECT_EQ(x->gameObject()->name, "df::XluaManager");
  EXPECT_EQ(_ab->gameObject()->name, "df::AbManager");
  GameObject::Destroy(x->gameObject());
  Frames(1);
  // ExistingInstance only looks, whereas GetInstance would make a new object and hide whether the
  // old one had gone. The frame before it lets the destruction take effect.
  EXPECT_EQ(XluaManager::ExistingInstance(), nullptr);
  XluaManager* again = XluaManager::GetInstance();
  EXPECT_NE(again, nullptr) << "made again once the first is gone";
}

}  // namespace
}  // namespace df
