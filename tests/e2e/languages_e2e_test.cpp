// Every language in the real game, headless: each label the player reads (the loading scene's
// and the game scene's) fits its rectangle in each of the eighteen languages at its designed sizes, and a build that forces no language
// lets the player step through all eighteen with the settings window's language button, keeps
// the choice in user.db and starts in it again.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Prefab.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "gameplay/GameController.h"
#include "gameplay/GameSettings.h"
#include "localisation/LocaleService.h"
#include "localisation/LocaleSettings.h"
#include "localisation/LocalizedItem.h"
#include "services/UserInfo.h"
#include "ui/game/GameWindow.h"
#include "ui/game/WindowManager.h"
#include "ui/menu/DailyButton.h"
#include "ui/menu/LevelCollectionItem.h"
#include "ui/menu/SettingsWindow.h"

namespace df {
namespace {

using test::FieldOf;

// A label and where its text comes from: a key through its LocalizedItem, or a producer.
struct Checked {
  Text* label = nullptr;
  std::string what;
  std::function<std::string()> text;
};

// Why `label` does not fit its rectangle at its smallest designed size, or "" when it does.
std::string Overflow(const Text& label) {
  const Rect r = label.rectTransform()->rect();
  const float size = label.enableAutoSizing ? std::min(label.fontSizeMin, label.fontSizeMax) : label.fontSize;
  const Vec2 m = Text::Measure(label, size, r.width);
  if (m.x <= r.width + 0.01f && m.y <= r.height + 0.01f) return {};
  return Format("needs {0:0}x{1:0} at {2:0} in {3:0}x{4:0}", m.x, m.y, size, r.width, r.height);
}

class LanguagesRun : public test::GameRun {
 protected:
  void SetUp() override { MakeFolder("df_languages_"); }
  void TearDown() override {
    GameRun::TearDown();
    LocaleSettings::ResetInstance();
  }
  /// A build that forces no language and shows the language button (kept until the world resets).
  static void NoForcedLanguage() {
    auto settings = std::make_shared<LocaleSettings>();
    settings->forcedLanguage.clear();
    settings->showLanguageButton = true;
    LocaleSettings::SetInstance(settings);
  }
};

TEST_F(LanguagesRun, EveryLabelFitsItsRectangleInEveryLanguage) {
  std::vector<Checked> labels;
  LocaleService* service = nullptr;
  auto addItems = [&](GameObject* root, const std::string& where) {
    for (LocalizedItem* item : root->GetComponentsInChildren<LocalizedItem>(true)) {
      if (item->stringId.empty()) continue;
      if (!item->Label()) item->InitItem();  // not created yet: what its creation step does first
      if (!item->Label()) continue;
      labels.push_back({item->Label(), where + item->gameObject()->name + " (" + item->stringId + ")",
                        [item, &service] { return item->ApplyFormat(service->GetString(item->stringId)); }});
    }
  };
  std::string overflows;
  // Every language in turn, every label with its text of that language.
  auto checkAll = [&](int frames) {
    for (const auto& [name, code] : service->SupportedLanguages()) {
      ASSERT_EQ(service->SetLanguage(name).First, name);
      Steps(frames);  // linked groups even out a frame later
      for (auto& c : labels) {
        c.label->text = c.text();
        if (std::string why = Overflow(*c.label); !why.empty()) overflows += "\n" + name + ": " + c.what + " " + why;
      }
    }
  };

  // The loading scene first, its panels shown or not, checked before it moves on.
  Boot(GameOptions());
  ASSERT_FALSE(HasFatalFailure());
  Steps(1);
  service = &LocaleService::Instance();
  ASSERT_EQ(Engine::ActiveScene().name, "Loading");
  for (const auto& root : Engine::ActiveScene().roots()) addItems(root.get(), "Loading: ");
  for (const auto& root : Engine::ActiveScene().roots())
    for (UserInfo* info : root->GetComponentsInChildren<UserInfo>(true))
      if (Text* bar = info->sliderText.Get())
        labels.push_back({bar, "Loading: loading bar (loading_progress)",
                          [&service] { return Format(service->GetString("loading_progress"), 100); }});
  ASSERT_GE(labels.size(), 12u) << "the health notice, the consent and permission panels, the bar";
  checkAll(0);
  labels.clear();

  ASSERT_TRUE(StepUntil([] { return GameController::instance && GameController::instance->currentLevel; }, 300));
  Steps(30);
  LocaleService& locale = *service;
  // Every window of the game scene, shown or not.
  for (const auto& root : Engine::ActiveScene().roots()) addItems(root.get(), "");

  // Every level's task line, in the level container as the game places it, never started.
  auto* game = WindowManager::GetWindowInstance<GameWindow>();
  ASSERT_TRUE(game && game->levelContainer);
  GameObject* shelf = GameObject::Create("Shelf", game->levelContainer.Get());
  shelf->SetActive(false);
  const std::regex levelFile(R"(Level\d{4}\.json)");
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(DF_SOURCE_ASSETS) / "Levels")) {
    const std::string file = entry.path().filename().string();
    if (!std::regex_match(file, levelFile)) continue;
    auto prefab = Assets::LoadPrefab(GameController::LEVELS_PATH + file.substr(0, file.size() - 5));
    ASSERT_TRUE(prefab) << file;
    addItems(Instantiate(*prefab, shelf), file.substr(0, 9) + ": ");
  }
  // Every prefab the game instantiates while it runs (rows, popups, list items).
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(DF_SOURCE_ASSETS) / "Prefabs")) {
    const std::string file = entry.path().filename().string();
    if (entry.path().extension() != ".json") continue;
    auto prefab = Assets::LoadPrefab("Prefabs/" + file.substr(0, file.size() - 5));
    ASSERT_TRUE(prefab) << file;
    addItems(Instantiate(*prefab, shelf), "Prefabs/" + file + ": ");
  }
  // Texts the code builds: the title line over a level and the level list's last button.
  ASSERT_TRUE(game->currentLongLevelText);
  Text* title = game->currentLongLevelText.Get();
  labels.push_back({title, "level title (level_number)", [title, &locale] {
                      GameSettings::ApplyFontStyle(title, true, false);
                      return Format(locale.GetString("level_number"), 30);
                    }});
  auto button = Assets::LoadPrefab("Prefabs/LevelButton");
  ASSERT_TRUE(button);
  auto* item = Instantiate(*button, shelf)->GetComponent<LevelCollectionItem>();
  ASSERT_TRUE(item && item->levelNumberText);
  const LevelCollectionData comingSoon{GameController::LevelCount() + 1, false, 0, ""};
  labels.push_back({item->levelNumberText.Get(), "level list button (level_coming_soon)", [item, &comingSoon, &locale] {
                      item->SetData(&comingSoon);
                      EXPECT_EQ(item->levelNumberText->text, locale.GetString("level_coming_soon"));
                      return item->levelNumberText->text;
                    }});
  // The daily reward's day captions.
  for (const auto& root : Engine::ActiveScene().roots())
    for (DailyButton* day : root->GetComponentsInChildren<DailyButton>(true))
      for (auto& caption : day->dayText)
        if (Text* t = caption.Get())
          labels.push_back({t, day->gameObject()->name + " caption (day_number)",
                            [&locale] { return Format(locale.GetString("day_number"), 7); }});
  ASSERT_GE(labels.size(), 60u) << "the windows' labels and the 31 levels' task lines";

  checkAll(2);
  EXPECT_EQ(overflows, "");
}

TEST_F(LanguagesRun, LanguageButtonCyclesEveryLanguageStoresTheChoiceAndARestartKeepsIt) {
  NoForcedLanguage();
  BootToLevel(GameOptions());
  ASSERT_FALSE(HasFatalFailure());
  LocaleService& locale = LocaleService::Instance();
  const auto languages = locale.SupportedLanguages();
  ASSERT_EQ(languages.size(), 18u);
  Click("ButtonSettings", 2);
  auto* settings = WindowManager::GetWindowInstance<SettingsWindow>();
  ASSERT_TRUE(settings && WindowManager::CurrentWindow() == settings);
  ASSERT_TRUE(settings->buttonSwitchLanguage->activeInHierarchy()) << "no forced language: the button is offered";
  Text* buttonLabel = settings->buttonSwitchLanguage->GetComponentInChildren<Text>();
  ASSERT_TRUE(buttonLabel);

  auto at = std::find_if(languages.begin(), languages.end(), [&](const auto& l) { return l.first == locale.CurrentLanguage(); });
  ASSERT_NE(at, languages.end()) << locale.CurrentLanguage();
  size_t index = static_cast<size_t>(at - languages.begin());
  std::vector<std::string> names;
  for (size_t press = 0; press < languages.size(); ++press) {
    Click("ButtonSwitchLanguage", 1);
    index = (index + 1) % languages.size();
    const std::string& expected = languages[index].first;
    ASSERT_EQ(locale.CurrentLanguage(), expected);
    EXPECT_EQ(FieldOf(Db(), "User", 1, "language"), expected) << "stored at once";
    EXPECT_EQ(buttonLabel->text, locale.GetString("settings_language_name")) << "the button names the language";
    names.push_back(buttonLabel->text);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end()) << "eighteen different names went by";

  // On to Japanese, then a new start of the same build on the same data.
  while (locale.CurrentLanguage() != "Japanese") Click("ButtonSwitchLanguage", 1);
  ASSERT_EQ(FieldOf(Db(), "User", 1, "language"), "Japanese");
  _app.Shutdown();
  GameSettings::ResetInstance();
  NoForcedLanguage();
  BootToLevel(GameOptions());
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(LocaleService::Instance().CurrentLanguage(), "Japanese");
  auto* title = WindowManager::GetWindowInstance<GameWindow>()->currentLongLevelText.Get();
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text, Format(LocaleService::Instance().GetString("level_number"), 1));
  EXPECT_NE(title->text.find("ステージ"), std::string::npos) << title->text;
}

// The shipped build forces Simplified Chinese and hides the button; --language wins for one run
// and is not stored.
TEST_F(LanguagesRun, ShippedRuleAndTheLanguageOption) {
  // A German system: the new player's record says German.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  for (const char* name : {"LC_ALL", "LANGUAGE"}) {
    const char* v = ::getenv(name);
    saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  ::setenv("LC_ALL", "de_DE.UTF-8", 1);
  ::unsetenv("LANGUAGE");
  Options o = GameOptions();
  o.language = "English";
  BootToLevel(o);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(LocaleService::Instance().CurrentLanguage(), "English");
  EXPECT_EQ(WindowManager::GetWindowInstance<GameWindow>()->currentLongLevelText->text, "Level 1");
  Click("ButtonSettings", 2);
  EXPECT_FALSE(WindowManager::GetWindowInstance<SettingsWindow>()->buttonSwitchLanguage->activeSelf());
  EXPECT_EQ(FieldOf(Db(), "User", 1, "language"), "German") << "the run's language is not the player's choice";
  _app.Shutdown();
  GameSettings::ResetInstance();
  BootToLevel(GameOptions());
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(LocaleService::Instance().CurrentLanguage(), "ChineseSimplified");
  EXPECT_EQ(WindowManager::GetWindowInstance<GameWindow>()->currentLongLevelText->text, "第1关");
  for (const auto& [name, value] : saved) {
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
  }
}

}  // namespace
}  // namespace df
