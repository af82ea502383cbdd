// What the daily reward and the rank screens do with tables that are empty or shorter than the
// screen: logged, nothing read past the end, no division by zero, no lost claim; on a real
// user.db.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "gameplay/GameSettings.h"
#include "gameplay/IQLevelSettings.h"
#include "persistence/DateTime.h"
#include "persistence/DbFixture.h"
#include "persistence/UserDBManager.h"
#include "persistence/UserTable.h"
#include "ui/game/IQBar.h"
#include "ui/game/IQLevelPresenter.h"
#include "ui/menu/DailyButton.h"
#include "ui/menu/DailyRewardWidget.h"
#include "ui/menu/MenuWindow.h"

namespace df {
namespace {

// Runs the daily reward claim and the rank displays against empty or too short tables, on a real
// database file. SetUp builds a popup with three day buttons by hand; a test swaps in a reward
// table with Rewards, then Claim shows the popup and takes the reward. Results are checked in the
// captured log and in the database through Stored, so they cover what was saved and not only what
// is in memory.
class TableGuards : public test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    ASSERT_TRUE(StartUp()) << UserDBManager::LastError();
    // The clock reads now at every call, so a test moves the date by assigning it. TearDown has to
    // clear this callback because it captures the fixture.
    DateTime::SetClock([this] { return now; });
    GameObject* popup = GameObject::Create("Daily");
    widget = popup->AddComponent<DailyRewardWidget>();
    for (int i = 0; i < 3; ++i) {
      GameObject* day = GameObject::Create("Day" + std::to_string(i + 1), popup);
      auto* b = day->AddComponent<DailyButton>();
      b->active = GameObject::Create("Active", day);
      b->passive = GameObject::Create("Passive", day);
      b->locked = GameObject::Create("Locked", day);
      b->rewardText = {GameObject::Create("Reward", day)->AddComponent<Text>()};
      widget->dailyButtons.emplace_back(b);
    }
    popup->SetActive(false);
  }
  void TearDown() override {
    DateTime::SetClock({});
    IQLevelSettings::ResetInstance();
    DbTest::TearDown();
  }
  void Rewards(std::vector<int32_t> table) {
    // Works on a copy, so the settings object in use keeps its table and everything but
    // dailyRewards carries over.
    auto s = std::make_shared<GameSettings>(*GameSettings::Instance());
    s->dailyRewards = std::move(table);
    GameSettings::SetInstance(s);
  }
  UserRecord& Player() { return *UserDBManager::user->Current(); }
  std::string Stored(const char* field) { return test::RawDb(DbPath()).Value("User", 1, field); }
  /// Offers and claims the day's reward as the start does.
  void Claim() {
    widget->Show(false);
    // A fatal failure here only leaves Claim; the calling test goes on.
    ASSERT_TRUE(widget->ClaimOpen());
    widget->OnGetReward(true);
  }

  DateTime now = DateTime::FromParts(2027, 3, 5, 10);
  DailyRewardWidget* widget = nullptr;
  LogCapture log;
};

TEST_F(TableGuards, AnEmptyRewardTableGivesNoKeysAndKeepsTheCycleButRecordsTheDay) {
  Rewards({});
  const std::string keys = Stored("keyCount");
  Claim();
  EXPECT_TRUE(log.ContainsError("dailyRewards is empty"));
  EXPECT_TRUE(log.ContainsError("day 1 has no entry"));
  EXPECT_EQ(Stored("keyCount"), keys);
  // With no length to wrap at, the index stays on the first day.
  EXPECT_EQ(Stored("dailyRewardIndex"), "0");
  // The stored value is in seconds and marks midnight of the claim day: the clock's 10 o'clock is
  // dropped.
  EXPECT_EQ(Stored("lastDailyShowTime"), std::to_string(DateTime::FromParts(2027, 3, 5).Ticks() / TimeSpan::TicksPerSecond));
  EXPECT_FALSE(widget->gameObject()->activeSelf());
}

TEST_F(TableGuards, AShortTablePaysTheDaysItHasAndWrapsAtItsOwnLength) {
  Rewards({4, 6});  // three day buttons, two entries
  const int start = Player().keyCount.GetValue();
  Claim();
  EXPECT_TRUE(log.ContainsError("day 3 has no entry")) << "the third button's caption";
  // Index 0 pays the first entry, 4, and moves on to (0 + 1) mod 2 = 1.
  EXPECT_EQ(Stored("keyCount"), std::to_string(start + 4));
  EXPECT_EQ(Stored("dailyRewardIndex"), "1");

  // The stored index points at the third button, beyond the table: nothing is paid or read.
  now = now.AddDays(1);
  Player().dailyRewardIndex = SafeInt(2);
  Player().Save();
  Claim();
  EXPECT_EQ(Stored("keyCount"), std::to_string(start + 4));
  EXPECT_EQ(Stored("dailyRewardIndex"), "1") << "(2 + 1) mod 2";
  // The caption already logged a shorter message for day 3 during the first claim; the ending
  // about keys ties this one to the payout.
  EXPECT_TRUE(log.ContainsError("day 3 has no entry in dailyRewards; no keys"));
}

TEST_F(TableGuards, ABarWithoutSegmentsAndAMenuWithoutRanksLogAndDrawNothing) {
  GameObject* barObject = GameObject::Create("Bar");
  auto* bar = barObject->AddComponent<IQBar>();
  bar->beginText = GameObject::Create("Begin", barObject)->AddComponent<Text>();
  bar->UpdateBeginEnd();
  EXPECT_TRUE(log.ContainsError("IQBar: the bar has no segments"));
  EXPECT_EQ(bar->beginText->text, "");

  // Default-built settings hold no ranks; TearDown's ResetInstance takes them away again.
  IQLevelSettings::SetInstance(std::make_shared<IQLevelSettings>());
  GameObject* menuObject = GameObject::Create("Menu");
  auto* presenter = menuObject->AddComponent<IQLevelPresenter>();
  EXPECT_EQ(presenter->GetPlayerIQLevel(), 0);
  EXPECT_TRUE(log.ContainsError("the rank list is empty"));
  auto* menu = menuObject->AddComponent<MenuWindow>();
  menu->iQLevelPresenter = presenter;
  menu->currentLevelName = GameObject::Create("Name", menuObject)->AddComponent<Text>();
  menu->SetupCurrentLevel();
  EXPECT_EQ(menu->currentLevelName->text, "");
}

}  // namespace
}  // namespace df
