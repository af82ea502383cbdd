#pragma once
// A locale world for tests: an assets folder of its own holding only the text tables a test
// writes, the system language of a fake platform, the record language of the test's choosing,
// and a fresh locale service on first use.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "engine/assets/Assets.h"
#include "localisation/LocaleService.h"
#include "platform/Platform.h"
#include "platform/fakes/FakeAppInfo.h"
#include "support/EngineFixture.h"

namespace df::test {

class LocaleTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    LocaleService::ResetInstance();
    _root = std::filesystem::temp_directory_path() /
            ("df_locale_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(_root);
    std::filesystem::create_directories(_root / "Localization");
    Assets::SetRoot(_root);
    auto app = std::make_unique<FakeAppInfo>();
    app_ = app.get();
    Platform::Install(std::move(app));
    LocaleService::SetRecordLanguageSource([this] { return recordLanguage; });
  }
  void TearDown() override {
    LocaleService::ResetInstance();
    LocaleService::SetRecordLanguageSource(nullptr);
    Platform::ResetAll();
    std::filesystem::remove_all(_root);
    EngineTest::TearDown();
  }

  /// Writes "Localization/text_<code>.json" with `json` as its content.
  void WriteTable(const std::string& code, const std::string& json) {
    std::ofstream(_root / "Localization" / ("text_" + code + ".json"), std::ios::binary) << json;
  }

  /// Writes any asset file under the test's assets folder ("P/Label" -> P/Label.json).
  void WriteAsset(const std::string& path, const std::string& json) {
    auto file = _root / (path + ".json");
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << json;
    Assets::ClearCache();
  }

  /// Removes an asset file written by WriteAsset, if there is one.
  void RemoveAsset(const std::string& path) {
    std::filesystem::remove(_root / (path + ".json"));
    Assets::ClearCache();
  }

  static LocaleService& Locale() { return LocaleService::Instance(); }

  /// The player record's language seen by the start-up rule.
  std::string recordLanguage;
  FakeAppInfo* app_ = nullptr;

 private:
  std::filesystem::path _root;
};

}  // namespace df::test
