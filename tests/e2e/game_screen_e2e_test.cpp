// The game screen of the real game, headless, played through pointer input only: a wrong
// stroke flashes an error mark, a hint bought for keys lays its markers and costs its price once
// per level (restarts show it again for free), a
// hint without keys offers the get-more-keys video whose keys are stored before the flying key
// lands, a skip by video moves on and is reported, the level list replays level 1 and refuses
// what is out of reach, and a restart is reported. Each is checked in user.db, the log and the
// analytics file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Time.h"
#include "engine/gesture/DrawDetector.h"
#include "engine/render/Camera.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "gameplay/BaseLevel.h"
#include "gameplay/GameController.h"
#include "gameplay/GameSettings.h"
#include "gameplay/GestureTrigger.h"
#include "gameplay/LevelStrokes.h"
#include "localisation/LocaleService.h"
#include "localisation/LocalizedItem.h"
#include "platform/desktop/DesktopAdLibrary.h"
#include "ui/game/ErrorWidget.h"
#include "ui/game/GameWindow.h"
#include "ui/game/GameWindowAnimation.h"
#include "ui/game/HintWidget.h"
#include "ui/game/NeedMoreKeysWidget.h"
#include "ui/game/PreCompleteWidget.h"
#include "ui/game/WindowManager.h"
#include "ui/menu/LevelCollectionItem.h"

namespace df {
namespace {

namespace fs = std::filesystem;

using test::FieldOf;

class GameScreen : public test::GameRun {
 protected:
  void SetUp() override {
    MakeFolder("df_screen_");
    Options o = GameOptions();
    o.analyticsFile = (_dir / "analytics.jsonl").string();
    BootToLevel(o);
    if (HasFatalFailure()) return;
    window = WindowManager::GetWindowInstance<GameWindow>();
    ASSERT_TRUE(window);
  }
  void Click(const std::string& object) { GameRun::Click(object, 2); }
  /// Wins the level and waits for the next-level button.
  void WinCurrentLevel() {
    DrawLevel();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(StepUntil([&] { return window->NextLevelReady(); }, 400)) << "no next-level button";
  }
  int ConfettiPieces() const {
    int n = 0;
    for (auto* ps : window->winnerParticleSystem->GetComponentsInChildren<ParticleSystem>(false)) n += ps->particleCount();
    return n;
  }
  std::string Analytics() const {
    std::ifstream in(_dir / "analytics.jsonl");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int KeysStored() const { return std::stoi(FieldOf(Db(), "User", 1, "keyCount")); }
  std::string KeyCounter() const { return window->keyCountText->text; }
  static bool Active(const std::string& name) { return GameObject::Find(name) != nullptr; }
  int HintMarkers() const {
    int n = 0;
    for (auto& t : GameController::instance->currentLevel->GestureTriggers())
      if (t)
        for (auto& marker : t->hintList) n += marker && marker->gameObject()->activeInHierarchy();
    return n;
  }

  GameWindow* window = nullptr;
  LogCapture log;
};

TEST_F(GameScreen, WrongStrokeFlashesAnErrorMarkAtTheFinger) {
  auto* c = GameController::instance;
  const Rect r = c->currentLevel->GestureTriggers().front()->Detector()->DetectionRect();
  // A zigzag through the drawing area matches none of the level's lines.
  std::vector<std::vector<PointerEvent>> frames;
  const Vec2 end = Camera::Main().WorldToScreenPoint(Vec3{r.x + r.width * 0.9f, r.y + r.height * 0.5f, 0});
  for (int i = 0; i <= 24; ++i) {
    const float x = r.x + r.width * (0.1f + 0.8f * static_cast<float>(i) / 24.f);
    const float y = r.y + r.height * (i % 6 < 3 ? 0.3f : 0.7f);
    const Vec2 s = Camera::Main().WorldToScreenPoint(Vec3{x, y, 0});
    frames.push_back({{i == 0 ? PointerEventType::Down : PointerEventType::Move, PointerEvent::MOUSE_ID, s}});
  }
  frames.push_back({{PointerEventType::Up, PointerEvent::MOUSE_ID, end}});
  Play(frames);
  Steps(2);
  EXPECT_EQ(c->errorCount, 1);
  ASSERT_EQ(window->ErrorMarks().size(), static_cast<size_t>(GameWindow::ERROR_MARK_COUNT));
  ErrorWidget* mark = window->ErrorMarks()[1].Get();
  EXPECT_TRUE(mark->gameObject()->activeSelf()) << "the first error uses mark 1 of the ring";
  const Vec3 at = mark->gameObject()->WorldPosition();
  const Vec3 finger = Camera::Main().ScreenToWorldPoint(end);
  EXPECT_NEAR(at.x, finger.x, 1);
  EXPECT_NEAR(at.y, finger.y, 1);
  EXPECT_TRUE(log.ContainsInfo("Sound ErrorElement"));
  EXPECT_TRUE(log.ContainsInfo("Vibrate"));
  Steps(60);
  EXPECT_FALSE(mark->gameObject()->activeSelf()) << "the flash ends by hiding the mark";
}

TEST_F(GameScreen, AHintIsBoughtOncePerLevelAndAVideoForKeysIsStoredBeforeTheKeyLands) {
  const int start = KeysStored();
  // The tutorial levels lay their own markers: a hint there is taken but costs nothing.
  ASSERT_GE(GameSettings::Instance()->tutorialLevelCount, 1);
  Click("ButtonHint");
  EXPECT_EQ(KeysStored(), start);
  EXPECT_FALSE(Active("KeyPrice"));
  auto* c = GameController::instance;
  auto skip = [&] {
    const int n = c->CurrentLevelIndex();
    Click("ButtonSkip");
    WatchVideo();
    ASSERT_TRUE(StepUntil([&] { return c->CurrentLevelIndex() == n + 1; }, 10));
    Steps(5);
  };
  while (c->CurrentLevelIndex() <= GameSettings::Instance()->tutorialLevelCount) {
    skip();
    if (HasFatalFailure()) return;
  }

  ASSERT_EQ(start, GameSettings::Instance()->keyCountOnStart);
  const int cost = GameSettings::Instance()->hintCostInKeys;
  const int markersBefore = HintMarkers();
  Click("ButtonHint");
  EXPECT_EQ(KeysStored(), start - cost);
  EXPECT_EQ(KeyCounter(), std::to_string(start - cost));
  EXPECT_GT(HintMarkers(), markersBefore) << "the hint lays its markers";
  EXPECT_EQ(FieldOf(Db(), "UserHelpLevel", GameController::instance->LevelIndex(), "count"), "1");
  EXPECT_FALSE(Active("KeyPrice")) << "one hint per level load";
  Click("ButtonHint");
  EXPECT_EQ(KeysStored(), start - cost) << "a second press does nothing";

  // A bought hint stays bought: after a restart of the level, and of the game, the markers come
  // back for free.
  const int paid = KeysStored();
  Click("ButtonReset");
  ASSERT_EQ(HintMarkers(), 0);
  Click("ButtonHint");
  EXPECT_EQ(KeysStored(), paid) << "charged again after a restart";
  EXPECT_GT(HintMarkers(), 0);
  EXPECT_EQ(FieldOf(Db(), "UserHelpLevel", GameController::instance->LevelIndex(), "count"), "1");
  Restart(GameOptions());
  if (HasFatalFailure()) return;
  c = GameController::instance;
  window = WindowManager::GetWindowInstance<GameWindow>();
  Click("ButtonHint");
  EXPECT_EQ(KeysStored(), paid) << "charged again after the game restarted";
  EXPECT_GT(HintMarkers(), 0);

  // Spend the rest, one level at a time.
  while (KeysStored() >= cost) {
    skip();
    if (HasFatalFailure()) return;
    Click("ButtonHint");
  }
  EXPECT_EQ(KeyCounter(), "ad") << "no keys: the counter offers a video";
  skip();
  if (HasFatalFailure()) return;
  Click("ButtonHint");
  EXPECT_TRUE(Active("GetMoreKeysWidget")) << "too few keys: the get-more-keys popup";
  EXPECT_EQ(HintMarkers(), 0);
  Click("ButtonWatch");
  EXPECT_FALSE(Active("GetMoreKeysWidget"));
  WatchVideo();
  const int granted = GameSettings::Instance()->addKeyForReward;
  EXPECT_EQ(KeysStored(), granted) << "the keys are in user.db while the key still flies";
  EXPECT_EQ(window->KeysInFlight(), granted);
  EXPECT_EQ(KeyCounter(), "ad") << "the counter waits for the key";
  ASSERT_TRUE(StepUntil([&] { return window->KeysInFlight() == 0; }, 120));
  EXPECT_EQ(KeyCounter(), std::to_string(granted));
  Click("ButtonHint");
  EXPECT_EQ(KeysStored(), granted - cost);
  EXPECT_GT(HintMarkers(), 0);
}

// The second bulb pays a hint for a video: its popup says so with its own title and picture.
// While it has nothing left to show (a tutorial level, or after its hint) it looks off and a
// tap sounds the error instead of doing nothing.
TEST_F(GameScreen, TheVideoHintButtonSaysWhatItGivesAndLooksOffWithNothingToShow) {
  auto* c = GameController::instance;
  auto* popup = window->getMoreKeysWidget.Get();
  const auto& locale = LocaleService::Instance();
  auto offLook = [&] { return window->hintVideoButton->sprite == window->hintVideoOffSprite; };
  auto tapOff = [&](const char* why) {
    EXPECT_TRUE(offLook()) << why;
    EXPECT_FALSE(window->HintVideoOffered()) << why;
    log.Clear();
    Click("ButtonHintVideo");
    EXPECT_TRUE(log.ContainsInfo("Sound ErrorElement")) << why;
    EXPECT_FALSE(log.ContainsInfo("Sound TapButton")) << why;
    EXPECT_FALSE(Active("GetMoreKeysWidget")) << why;
  };
  ASSERT_TRUE(c->OnTutorialLevel());
  tapOff("a tutorial level");

  while (c->OnTutorialLevel()) {
    const int n = c->CurrentLevelIndex();
    Click("ButtonSkip");
    WatchVideo();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(StepUntil([&] { return c->CurrentLevelIndex() == n + 1; }, 10));
    Steps(5);
  }
  EXPECT_FALSE(offLook()) << "a hint to give";
  log.Clear();
  Click("ButtonHintVideo");
  EXPECT_TRUE(log.ContainsInfo("Sound TapButton"));
  ASSERT_TRUE(Active("GetMoreKeysWidget"));
  EXPECT_TRUE(popup->OffersHint());
  EXPECT_EQ(popup->title->stringId, "hint_video_title");
  EXPECT_EQ(popup->title->Label()->text, locale.GetString("hint_video_title"));
  EXPECT_NE(popup->title->Label()->text, locale.GetString("keys_get_more"));
  EXPECT_EQ(popup->picture->sprite, popup->hintSprite);
  Click("ButtonWatch");
  WatchVideo();
  if (HasFatalFailure()) return;
  EXPECT_GT(HintMarkers(), 0) << "the video paid the hint";
  tapOff("after its hint");

  // The first bulb without keys opens the same popup for keys: its own look comes back.
  popup->Show(nullptr);
  EXPECT_FALSE(popup->OffersHint());
  EXPECT_EQ(popup->title->Label()->text, locale.GetString("keys_get_more"));
  EXPECT_EQ(popup->picture->sprite, "Art/UI/Key");
}

// Level 6 is won by either of two shapes. Whichever is drawn after a hint, the won picture keeps
// none of the hint's dots; the sun also clears the grey sky.
TEST_F(GameScreen, AWinLeavesNoHintDotsAndTheSunClearsTheSky) {
  Options o = GameOptions();
  o.level = 6;
  for (const char* answer : {"sun", "umbrella"}) {
    SCOPED_TRACE(answer);
    Restart(o);
    if (HasFatalFailure()) return;
    auto* c = GameController::instance;
    ASSERT_EQ(c->currentLevel->gesturePatterns.size(), 2u) << "level 6 has two answers";
    Click("ButtonHint");
    ASSERT_GT(HintMarkers(), 0) << "the hint lays its dots";
    GestureTrigger* drawn = nullptr;
    for (auto& t : c->currentLevel->GestureTriggers())
      if (t->idGesture == answer) drawn = t.Get();
    ASSERT_TRUE(drawn);
    Play(PatternStrokeFrames(*drawn->HintPattern(), drawn->Detector()->DetectionRect(), Camera::Main()));
    ASSERT_TRUE(StepUntil([&] { return c->currentLevel->complete; }, 30));
    Steps(5);
    EXPECT_EQ(HintMarkers(), 0) << "dots left on the won picture";
    GameObject* clear = c->currentLevel->gameObject()->FindChild("ClearSky");
    GameObject* grey = c->currentLevel->gameObject()->FindChild("GreySky");
    ASSERT_TRUE(clear && grey) << "the sky is its own picture";
    const bool sun = std::string(answer) == "sun";
    EXPECT_EQ(clear->activeSelf(), sun);
    EXPECT_EQ(grey->activeSelf(), !sun);
  }
}

// The hint popup shows the keys it charged as a negative number; a free one shows "0".
TEST_F(GameScreen, AHintPopupThatCostsNothingShowsZero) {
  ASSERT_TRUE(window->hintWidget);
  const int keys = KeysStored();
  window->hintWidget->Show(0, "hint", "", "", "");
  EXPECT_EQ(window->hintWidget->costText->text, "0");
  EXPECT_EQ(KeysStored(), keys);
  EXPECT_EQ(FieldOf(Db(), "UserHelpLevel", GameController::instance->LevelIndex(), "count"), "1");
  Click("ButtonClose");
  EXPECT_FALSE(Active("HintWidget"));
}

TEST_F(GameScreen, SkipByVideoMovesOnAndIsReported) {
  auto* c = GameController::instance;
  const int before = c->CurrentLevelIndex();
  const std::string name = "level_" + std::to_string(c->LevelIndex());
  Click("ButtonSkip");
  WatchVideo();
  ASSERT_TRUE(StepUntil([&] { return c->CurrentLevelIndex() == before + 1; }, 10));
  EXPECT_EQ(FieldOf(Db(), "User", 1, "levelCompleteCount"), "1");
  EXPECT_EQ(FieldOf(Db(), "User", 1, "lastLoadedLevel"), std::to_string(before + 1));
  const std::string a = Analytics();
  EXPECT_NE(a.find(R"({"event": "LevelSkip", "diff": "normal", "levelName": ")" + name + "\""), std::string::npos) << a;
  EXPECT_NE(a.find(R"("result": "skip")"), std::string::npos) << a;
  EXPECT_EQ(c->currentLevel->gameObject()->name, GameController::LevelAssetName(before + 1));
}

TEST_F(GameScreen, LevelListReplaysLevelOneAndRefusesWhatIsOutOfReach) {
  auto* c = GameController::instance;
  WinCurrentLevel();
  Click("ButtonNextLevel");
  ASSERT_EQ(c->CurrentLevelIndex(), 2);
  ASSERT_EQ(Prefs::GetInt("LevelCounts", 1), 3);

  Click("ButtonLevels");
  ASSERT_TRUE(Active("LevelListWidget"));
  EXPECT_FALSE(c->currentLevel->gameObject()->activeSelf()) << "the level hides behind the list";
  auto buttons = [] { return GameObject::Find("LevelListWidget")->GetComponentsInChildren<LevelCollectionItem>(false); };
  auto button = [&](int level) -> LevelCollectionItem* {
    for (auto* b : buttons())
      if (b->Level() == level) return b;
    return nullptr;
  };
  ASSERT_TRUE(button(1) && button(3) && button(4));
  EXPECT_TRUE(button(1)->levelComplete->activeSelf()) << "level 1 is done";
  EXPECT_TRUE(button(2)->current->activeSelf());
  EXPECT_FALSE(button(2)->deActiveObject->activeSelf()) << "opened after the next-level button: level 2 is no longer locked";
  EXPECT_TRUE(button(4)->deActiveObject->activeSelf()) << "level 4 is locked";
  // A tap on a level that is reached but not won only sounds the error; beyond "LevelCounts"
  // nothing happens at all.
  auto tap = [&](int level) {
    button(level)->gameObject()->name = "Tap" + std::to_string(level);
    Click("Tap" + std::to_string(level));
  };
  log.Clear();
  tap(3);
  EXPECT_TRUE(log.ContainsInfo("Sound ErrorElement"));
  EXPECT_FALSE(log.ContainsInfo("Sound TapButton"));
  EXPECT_FALSE(log.ContainsInfo("Load level"));
  log.Clear();
  tap(4);
  EXPECT_FALSE(log.ContainsInfo("Sound"));
  EXPECT_TRUE(Active("LevelListWidget"));

  tap(1);
  EXPECT_FALSE(Active("LevelListWidget"));
  EXPECT_TRUE(log.ContainsInfo("Sound TapButton"));
  EXPECT_EQ(c->CurrentLevelIndex(), 1);
  EXPECT_TRUE(log.ContainsInfo("Load level " + GameController::LevelAssetName(1)));
  EXPECT_EQ(c->startType, "replay_game") << "level 1 was won before";
  EXPECT_TRUE(c->currentLevel->gameObject()->activeSelf());
  EXPECT_EQ(FieldOf(Db(), "User", 1, "lastLoadedLevel"), "2") << "a replay does not move the progress back";

  // Skipping the replayed level moves on without counting it again.
  Click("ButtonSkip");
  WatchVideo();
  ASSERT_TRUE(StepUntil([&] { return c->CurrentLevelIndex() == 2; }, 10));
  EXPECT_EQ(FieldOf(Db(), "User", 1, "levelCompleteCount"), "1");
}

// The won screen: confetti for about two seconds, and nothing of the celebration over the
// level's task line or its picture.
TEST_F(GameScreen, TheWinCelebratesWithoutCoveringTheLevel) {
  auto* c = GameController::instance;
  int64_t wonAt = -1;
  Connection won = c->onLevelComplete.Add([&] { wonAt = Time::frameCount; });
  DrawLevel();
  ASSERT_TRUE(StepUntil([&] { return wonAt >= 0; }, 5));
  c->onLevelComplete.Remove(won);
  Steps(10);
  EXPECT_GT(ConfettiPieces(), 60) << "a shower of confetti";
  ASSERT_TRUE(StepUntil([&] { return window->NextLevelReady(); }, 400));
  ASSERT_GE(Time::frameCount - wonAt, 2 * 60) << "the sequence is shorter than the confetti";
  EXPECT_EQ(ConfettiPieces(), 0) << "the confetti is gone within two seconds";

  GameObject* level = c->currentLevel->gameObject();
  auto rectOf = [](GameObject* g) { return g->GetComponent<RectTransform>()->WorldRect(); };
  auto overlap = [](const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  };
  const Rect task = rectOf(level->FindChild("Task"));
  const Rect picture = rectOf(level->FindChild("Picture"));
  const Rect banner = rectOf(window->preCompleteWidget->gameObject());
  const Rect title = rectOf(window->currentWinLevelText->gameObject()->parent());
  const Rect next = rectOf(window->buttonNextLevel.Get());
  EXPECT_TRUE(window->preCompleteWidget->gameObject()->activeSelf());
  EXPECT_FALSE(overlap(banner, task)) << "the banner covers the task line";
  EXPECT_FALSE(overlap(title, picture)) << "the win title covers the picture";
  EXPECT_FALSE(overlap(next, picture)) << "the next-level button covers the picture";
  const Rect screen{-540, -960, 1080, 1920};
  for (const Rect& r : {banner, title, next})
    EXPECT_TRUE(screen.Contains(r.Min()) && screen.Contains(r.Max())) << "off screen: " << r.x << ", " << r.y;
}

// A shower cut short by leaving the won level through the level list starts over at the next
// win instead of going on from where it froze.
TEST_F(GameScreen, ConfettiCutShortStartsOverAtTheNextWin) {
  auto* c = GameController::instance;
  auto winAndWait = [&] {
    int64_t wonAt = -1;
    Connection won = c->onLevelComplete.Add([&] { wonAt = Time::frameCount; });
    DrawLevel();
    EXPECT_TRUE(StepUntil([&] { return wonAt >= 0; }, 5));
    c->onLevelComplete.Remove(won);
    Steps(10);
  };
  winAndWait();
  // Level 1 holds the top panel until its bird has landed; the shower is still falling then.
  ASSERT_TRUE(StepUntil([&] { return window->topPanelGraphicRaycaster->enabled(); }, 90));
  ASSERT_GT(ConfettiPieces(), 0);
  Click("ButtonLevels");
  GameObject* list = GameObject::Find("LevelListWidget");
  ASSERT_TRUE(list) << "the level list did not open";
  LevelCollectionItem* first = nullptr;
  for (auto* b : list->GetComponentsInChildren<LevelCollectionItem>(false))
    if (b->Level() == 1) first = b;
  ASSERT_TRUE(first);
  first->gameObject()->name = "TapLevel1";
  Click("TapLevel1");
  ASSERT_FALSE(c->currentLevel->complete) << "level 1 again";

  winAndWait();
  float oldest = 0;
  for (auto* ps : window->winnerParticleSystem->GetComponentsInChildren<ParticleSystem>(false))
    for (const auto& p : ps->particles()) oldest = std::max(oldest, p.age);
  EXPECT_GT(ConfettiPieces(), 60);
  EXPECT_LT(oldest, 0.3f) << "pieces of the first shower are back";
}

TEST_F(GameScreen, RestartIsReportedAndReloadsTheLevel) {
  auto* c = GameController::instance;
  const std::string first = c->currentLevel->gameObject()->name;
  log.Clear();
  Click("ButtonReset");
  EXPECT_TRUE(log.ContainsInfo("Sound TapButton"));
  EXPECT_TRUE(log.ContainsInfo("Load level " + first));
  EXPECT_NE(Analytics().find(R"("result": "restart")"), std::string::npos) << Analytics();
  EXPECT_EQ(c->currentLevel->gameObject()->name, first);
}

}  // namespace
}  // namespace df
