// The screens around play in the real game, headless, through pointer input only: the first
// start opens on the menu with the daily reward, whose claim is in user.db before its key has
// flown and pays once; a new player goes into play when it closes; the home button, the rank
// list, the level list and the view-only reward; the ×2 by the desktop video; and the wins that
// bring the rank-up popup and, once, the rate-us dialog whose five stars open the store's page.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/GameRun.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/listview/ListView.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "gameplay/GameController.h"
#include "gameplay/GameSettings.h"
#include "localisation/LocaleService.h"
#include "persistence/DateTime.h"
#include "platform/Platform.h"
#include "platform/desktop/DesktopAdLibrary.h"
#include "platform/desktop/DesktopUrlOpener.h"
#include "ui/game/GameWindow.h"
#include "ui/game/GameWindowAnimation.h"
#include "ui/game/IQBar.h"
#include "ui/game/IQLevelPopup.h"
#include "gameplay/IQLevelSettings.h"
#include "ui/game/WindowManager.h"
#include "ui/menu/DailyRewardWidget.h"
#include "ui/menu/LevelCollectionItem.h"
#include "ui/menu/MenuWindow.h"
#include "ui/menu/RateUsWidget.h"

namespace df {
namespace {

using test::FieldOf;

class MenuRun : public test::GameRun {
 protected:
  void SetUp() override { MakeFolder("df_menu_"); }
  Options MenuOptions() {
    Options o = GameOptions();
    o.play = false;
    o.analyticsFile = (_dir / "events.jsonl").string();
    return o;
  }
  void BootToMenu() {
    Boot(MenuOptions());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(StepUntil([this] { return menu() && On(menu()); }, 400)) << "the game did not open on the menu";
  }
  void Click(const std::string& object) { GameRun::Click(object, 2); }
  static MenuWindow* menu() { return WindowManager::GetWindowInstance<MenuWindow>(); }
  static GameWindow* game() { return WindowManager::GetWindowInstance<GameWindow>(); }
  static bool On(const BaseWindow* w) { return w && WindowManager::CurrentWindow() == w && w->gameObject()->activeSelf(); }
  static bool Open(const std::string& name) {
    auto* g = GameObject::Find(name);
    return g && g->activeInHierarchy();
  }
  std::string User(const std::string& field) const { return FieldOf(Db(), "User", 1, field); }
  int Keys() const { return std::stoi(User("keyCount")); }
  /// The analytics events written so far, one JSON object a line.
  std::vector<nlohmann::json> Events() const {
    std::vector<nlohmann::json> out;
    std::ifstream in(_dir / "events.jsonl");
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line, nullptr, false));
    return out;
  }
  /// Wins the current level through its strokes and waits for the next-level button.
  void Win() {
    DrawLevel();
    // The bar's end marker is watched while the celebration runs.
    markerScale = 1;
    ASSERT_TRUE(StepUntil([this] {
      if (bar && bar->endCircleTransform) markerScale = std::max(markerScale, bar->endCircleTransform->localScale.x);
      return game()->NextLevelReady() && (!bar || !bar->Animating());
    }, 600));
    Steps(4);
  }
  void Next() {
    Click("ButtonNextLevel");
    ASSERT_TRUE(StepUntil([] { return GameController::instance->currentLevel && !GameController::instance->currentLevel->complete; }, 10));
    Steps(30);
  }
  static std::string Localised(const std::string& key) { return LocaleService::Instance().GetString(key); }

  IQBar* bar = nullptr;
  float markerScale = 1;
};

TEST_F(MenuRun, FirstStartClaimsOnceThenPlaysAndTheMenuComesBackHome) {
  BootToMenu();
  ASSERT_FALSE(HasFatalFailure());
  DailyRewardWidget* daily = menu()->dailyRewardWidget.Get();
  ASSERT_TRUE(daily && daily->gameObject()->activeSelf()) << "the first start offers the daily reward";
  EXPECT_TRUE(Open("ButtonGetReward") && !Open("ViewOnly"));
  EXPECT_EQ(GameController::instance->currentLevel, nullptr) << "nothing is played behind the menu";
  const int before = Keys();
  const int day1 = GameSettings::Instance()->dailyRewards.at(0);

  Click("ButtonGetReward");
  EXPECT_GT(menu()->hintAnimation->FlightsInAir(), 0) << "the key is still flying";
  EXPECT_EQ(Keys(), before + day1) << "the keys are in user.db before the key lands";
  EXPECT_EQ(User("dailyRewardIndex"), "1");
  EXPECT_EQ(User("lastDailyShowTime"), std::to_string(DateTime::Today().Ticks() / TimeSpan::TicksPerSecond));
  EXPECT_EQ(menu()->keyCountText->text, std::to_string(before)) << "the counter waits for the key";
  Click("ButtonGetReward");
  Click("ButtonWatchAd");
  daily->OnAdsWatched();  // a video reward arriving late
  EXPECT_EQ(Keys(), before + day1) << "one claim per offer";
  EXPECT_EQ(User("dailyRewardIndex"), "1");
  EXPECT_EQ(GameObject::Find(DesktopAdLibrary::REWARD_PANEL), nullptr) << "no video for a claimed offer";

  ASSERT_TRUE(StepUntil([] { return GameController::instance->currentLevel != nullptr; }, 120))
      << "a new player goes into play when the popup closes";
  EXPECT_FALSE(daily->gameObject()->activeSelf());
  EXPECT_TRUE(On(game()));
  Steps(30);
  EXPECT_EQ(game()->keyCountText->text, std::to_string(before + day1));
  bool started = false;
  for (const auto& e : Events()) started = started || e.value("event", "") == "LevelStart";
  EXPECT_TRUE(started) << "the level start is in the analytics file";

  // Home: the menu with the rank panel, in front of the game's white cover.
  Click("ButtonHome");
  ASSERT_TRUE(On(menu()));
  const auto& ranks = IQLevelSettings::Instance()->data;
  EXPECT_EQ(menu()->currentLevelName->text, Localised(ranks.at(0).levelName));
  EXPECT_EQ(menu()->currentLevelImage->sprite, ranks.at(0).levelSprite);
  EXPECT_TRUE(menu()->nextLevelRequired->gameObject()->activeSelf());
  EXPECT_TRUE(game()->whiteShroud->gameObject()->activeSelf());
  EXPECT_EQ(menu()->keyCountText->text, std::to_string(before + day1));

  Click("ButtonIQ");
  ASSERT_TRUE(Open("IQLevelListWidget"));
  auto* ranksList = GameObject::Find("IQLevelListWidget")->GetComponentInChildren<ListView>(true);
  ASSERT_TRUE(ranksList);
  EXPECT_EQ(ranksList->NumberOfCells(), static_cast<int>(ranks.size()));
  EXPECT_TRUE(Open("[Item] 0") && Open("[Item] 1"));
  Click("ButtonClose");
  EXPECT_FALSE(Open("IQLevelListWidget"));

  Click("ButtonLevels");
  EXPECT_TRUE(Open("LevelListWidget")) << "the menu's own level list";
  EXPECT_TRUE(On(menu()));
  Click("ButtonClose");

  // The gift button: today's claim seen, not claimable, and closing it stays on the menu.
  Click("ButtonDaily");
  ASSERT_TRUE(daily->gameObject()->activeSelf());
  EXPECT_TRUE(Open("ViewOnly") && !Open("ButtonGetReward"));
  EXPECT_FALSE(daily->ClaimOpen());
  Click("ButtonClose");
  EXPECT_FALSE(daily->gameObject()->activeSelf());
  Steps(5);
  EXPECT_TRUE(On(menu()));

  Click("ButtonPlay");
  EXPECT_TRUE(On(game()));
  ASSERT_TRUE(StepUntil([] { return !game()->whiteShroud->gameObject()->activeSelf(); }, 60)) << "the cover fades";

  // The same day again: the menu, no offer.
  _app.Shutdown();
  GameSettings::ResetInstance();
  BootToMenu();
  ASSERT_FALSE(HasFatalFailure());
  Steps(5);
  EXPECT_FALSE(menu()->dailyRewardWidget->gameObject()->activeSelf()) << "taken today already";
  EXPECT_EQ(Keys(), before + day1);

  // A level tapped in the menu's list, before the game window ever showed, loads once and comes
  // up with its title and without the white cover.
  auto starts = [this] {
    int n = 0;
    for (const auto& e : Events()) n += e.value("event", "") == "LevelStart";
    return n;
  };
  const int startsBefore = starts();
  Click("ButtonLevels");
  LevelCollectionItem* first = nullptr;
  for (auto* b : GameObject::Find("LevelListWidget")->GetComponentsInChildren<LevelCollectionItem>(false))
    if (b->Level() == 1) first = b;
  ASSERT_TRUE(first);
  first->gameObject()->name = "MenuListLevel1";
  Click("MenuListLevel1");
  ASSERT_TRUE(StepUntil([] { return On(game()) && !game()->whiteShroud->gameObject()->activeSelf(); }, 60));
  EXPECT_EQ(starts(), startsBefore + 1) << "one load";
  EXPECT_EQ(game()->currentLongLevelText->text, Format(Localised("level_number"), 1));
}

TEST_F(MenuRun, TheDesktopVideoDoublesTheDaysKeys) {
  BootToMenu();
  ASSERT_FALSE(HasFatalFailure());
  const int before = Keys();
  Click("ButtonWatchAd");
  ASSERT_NE(GameObject::Find(DesktopAdLibrary::REWARD_PANEL), nullptr) << "the video plays";
  ASSERT_TRUE(StepUntil([&] { return Keys() != before; }, 600));
  EXPECT_EQ(Keys(), before + 2 * GameSettings::Instance()->dailyRewards.at(0));
  EXPECT_EQ(User("dailyRewardIndex"), "1");
}

TEST_F(MenuRun, WinsBringTheRankUpPopupAndRateUsOnceWhoseFiveStarsOpenTheStorePage) {
  Options o = MenuOptions();
  o.play = true;
  BootToLevel(o);
  ASSERT_FALSE(HasFatalFailure());
  std::vector<std::vector<std::string>> spawned;
  // The desktop's opener with a recording spawner; the store's web address comes from the
  // shipped Settings/PlatformSettings.json.
  Platform::Install(std::make_unique<DesktopUrlOpener>(
      [&](const std::vector<std::string>& argv) { return spawned.push_back(argv), true; }));
  auto* popup = game()->completeWidget->GetComponentInChildren<IQLevelPopup>(true);
  ASSERT_TRUE(popup);
  const auto& ranks = IQLevelSettings::Instance()->data;
  bar = game()->completeWidget->GetComponentInChildren<IQBar>(true);
  ASSERT_TRUE(bar);
  ASSERT_EQ(bar->fillImages.size(), 5u);

  const int after = 5;
  for (int won = 1; won <= 7; ++won) {
    SCOPED_TRACE("win " + std::to_string(won));
    Win();
    ASSERT_FALSE(HasFatalFailure());
    // With requirements 1, 3, 7, ... the ranks change at the 2nd and the 6th win.
    const bool rankUp = won == 2 || won == 6;
    // The bar: one segment per win in blocks of five; the fifth fills the block, pulses the end
    // marker and moves the labels on.
    EXPECT_EQ(bar->beginText->text, std::to_string(won / 5 * 5));
    EXPECT_EQ(bar->endText->text, std::to_string(won / 5 * 5 + 5));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(bar->fillImages[static_cast<size_t>(i)]->fillAmount, i < won % 5 ? 1.f : 0.f) << i;
    EXPECT_EQ(markerScale > 1.4f, won == 5) << "the pulse at the full block";
    EXPECT_FLOAT_EQ(bar->endCircleTransform->localScale.x, 1);
    EXPECT_EQ(popup->PopUpEnabled(), rankUp);
    EXPECT_EQ(Open("RateUsWidget"), won == after) << "the dialog comes once, at the fifth win";
    if (won == 1) {
      // Home on the won screen and back: the won screen again, not the won level once more.
      Click("ButtonHome");
      ASSERT_TRUE(On(menu()));
      // The menu's first start offers the day's reward here; a player with a win stays on the menu.
      ASSERT_TRUE(menu()->dailyRewardWidget->gameObject()->activeSelf());
      Click("ButtonGetReward");
      ASSERT_TRUE(StepUntil([] { return !menu()->dailyRewardWidget->gameObject()->activeSelf(); }, 120));
      EXPECT_TRUE(On(menu()));
      Click("ButtonPlay");
      ASSERT_TRUE(On(game()));
      Steps(10);
      EXPECT_TRUE(game()->NextLevelReady());
      EXPECT_TRUE(GameController::instance->currentLevel->complete);
      EXPECT_EQ(GameController::instance->CurrentLevelIndex(), 2) << "the next level is still the one chosen";
    }
    if (rankUp) {
      EXPECT_EQ(popup->popUpLevelText->text, Localised(ranks.at(static_cast<size_t>(popup->CurrentLevelIdx())).levelName));
      EXPECT_EQ(popup->CurrentLevelIdx(), won == 2 ? 1 : 2);
      Click("ButtonContinue");
      EXPECT_FALSE(popup->PopUpEnabled());
      EXPECT_TRUE(popup->iqLevelImage->gameObject()->activeSelf()) << "the badge shows the rank once it closes";
    }
    if (won == after) {
      EXPECT_EQ(User("isShowRateDialog"), "False") << "cleared by the dialog as it opens";
      EXPECT_NE(User("showRateUsDateTime"), "0") << "marked as offered";
      Click("Star5");
      Click("ButtonRate");
      EXPECT_FALSE(Open("RateUsWidget"));
      EXPECT_EQ(User("isRateGame"), "True");
      const std::vector<std::string> store = {"xdg-open", "https://store.doodlefix.example/apps/details?id=" +
                                                              Platform::App().PackageId()};
      EXPECT_EQ(spawned, std::vector<std::vector<std::string>>{store}) << "five stars open the store's web page";
      nlohmann::json rated;
      for (const auto& e : Events())
        if (e.value("event", "") == "RateUs") rated = e;
      EXPECT_EQ(rated.value("showReason", ""), "after_5_levels");
      EXPECT_EQ(rated.value("rateResult", -1), 5);
    }
    Next();
    ASSERT_FALSE(HasFatalFailure());
  }
  EXPECT_EQ(spawned.size(), 1u);
}

}  // namespace
}  // namespace df
