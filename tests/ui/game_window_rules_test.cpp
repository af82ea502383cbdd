// The game window's rules on small scenes: what blocks drawing, the pencil over controls, the
// completion sequence's timings and its survival when another window covers it, and the flying
// key that outlives the window that launched it.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/assets/Prefab.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "gameplay/BaseLevel.h"
#include "gameplay/flow_fixture.h"
#include "ui/game/GameWindowAnimation.h"
#include "ui/game/HintWidget.h"
#include "ui/game/NeedMoreKeysWidget.h"

namespace df {
namespace {

// Drives GameWindow on two kinds of small scene. BlockingTest builds a disabled window by hand and
// asks it which points and popups stop drawing, with the touch position passed in through
// GameController's static fields. CompletionTest loads a JSON scene, wins a level and steps frames
// of 1/60 s until the next-level button is ready, so delays turn into frame counts. OtherWindow
// has nothing of its own; showing it is how the tests cover the game window in the middle of a
// completion sequence or a key's flight.
struct OtherWindow : BaseWindow {};

// A hand-built window: six popups and three blocking rectangles (the last one switched off).
class BlockingTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    GameObject* go = GameObject::Create("GameWindow");
    window = go->AddComponent<GameWindow>();
    window->SetEnabled(false);  // no start routine, no frame work: the rules alone
    auto popup = [&](const char* name) {
      GameObject* p = GameObject::Create(name, go);
      // Hidden at the start, so a test that activates one popup knows it alone does the blocking.
      p->SetActive(false);
      popups.push_back(p);
      return p;
    };
    window->completeWidget.Reset(popup("Complete"));
    window->dailyRewardWidget.Reset(popup("DailyReward"));
    window->levelListWidget.Reset(popup("LevelList"));
    window->getMoreKeysWidget.Reset(popup("GetMoreKeys")->AddComponent<NeedMoreKeysWidget>());
    window->hintWidget.Reset(popup("Hint")->AddComponent<HintWidget>());
    window->bigPicHintWidget.Reset(popup("BigHint")->AddComponent<HintWidget>());
    // Positions are centres: Top covers y from 760 to 960, and Hint at scale 0.5 is 70 wide, x
    // from 420 to 490. Off lies over the origin, which the tests use as open level, so it would
    // show up if inactive rectangles counted.
    window->deactivateEraseInTransforms = {Rect("Top", {0, 860}, {1080, 200}, 1), Rect("Hint", {455, 690}, {140, 140}, 0.5f),
                                           Rect("Off", {0, 0}, {200, 200}, 1)};
    window->deactivateEraseInTransforms[2]->gameObject()->SetActive(false);
    pencil = GameObject::Create("Pencil", go)->AddComponent<Image>();
    pencil->gameObject()->SetActive(false);
    window->pensil.Reset(pencil);
  }
  RectTransform* Rect(const char* name, Vec2 at, Vec2 size, float scale) {
    GameObject* g = GameObject::Create(name, window->gameObject());
    auto* rt = g->AddComponent<RectTransform>();
    rt->sizeDelta = size;
    g->localPosition = {at.x, at.y, 0};
    g->localScale = {scale, scale, 1};
    return rt;
  }
  GameWindow* window = nullptr;
  Image* pencil = nullptr;
  std::vector<GameObject*> popups;
};

TEST_F(BlockingTest, RectanglesBlockWithTheirEdgesWhileActive) {
  struct Case {
    const char* name;
    Vec3 point;
    bool inside;
  };
  const Case cases[] = {
      {"open level", {0, 0, 0}, false},  // only the switched-off rectangle is there
      {"top panel", {0, 860, 0}, true},
      {"top panel's upper edge", {0, 960, 0}, true},
      {"just above it", {0, 960.5f, 0}, false},
      {"scaled button's edge", {455 + 35, 690, 0}, true},
      {"just beside it", {455 + 35.5f, 690, 0}, false},
  };
  for (const auto& c : cases) {
    // No popup is active, so the InsideUI answer comes from the rectangles alone.
    EXPECT_FALSE(window->AnyWidgetActive()) << c.name;
    EXPECT_EQ(window->InsideUI(c.point), c.inside) << c.name;
  }
}

TEST_F(BlockingTest, EveryPopupBlocksTheWholeScreen) {
  for (GameObject* p : popups) {
    p->SetActive(true);
    EXPECT_TRUE(window->AnyWidgetActive()) << p->name;
    // The origin is open level in the test above, so only the popup can make this true.
    EXPECT_TRUE(window->InsideUI({0, 0, 0})) << p->name;
    window->SetPensilState(true);
    EXPECT_FALSE(pencil->gameObject()->activeSelf()) << p->name << ": no pencil under a popup";
    p->SetActive(false);
  }
  EXPECT_FALSE(window->AnyWidgetActive());
}

TEST_F(BlockingTest, PressOnAControlDrawsNothingUntilTheFingerLeaves) {
  GameController::touchWorldPosition = {0, 860, 0};
  window->SetPensilState(true);
  EXPECT_TRUE(pencil->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(pencil->color.a, 0) << "the pencil is there but unseen";
  EXPECT_FALSE(GameController::canDraw);
  GameController::touchWorldPosition = {0, 800, 0};  // still on the panel
  Frames(3);
  EXPECT_FALSE(GameController::canDraw);
  // Below the panel's lower edge at 760 and clear of the hint button, so the finger is on open
  // level.
  GameController::touchWorldPosition = {0, 200, 0};
  Frames(1);
  EXPECT_TRUE(GameController::canDraw);
  EXPECT_FLOAT_EQ(pencil->color.a, 1);

  // A press on the open level draws at once; the end of the press takes the pencil away.
  window->SetPensilState(false);
  EXPECT_FALSE(pencil->gameObject()->activeSelf());
  window->SetPensilState(true);
  // No frame runs in between: the touch is still at y 200, so drawing is allowed within the call
  // itself.
  EXPECT_TRUE(GameController::canDraw);
  EXPECT_FLOAT_EQ(pencil->gameObject()->WorldPosition().y, 200);
}

// The game scene in miniature with the completion panel, the next-level button and the key
// animation; the level is won by setting it complete.
constexpr const char* kScene = R"({"name": "Game", "children": [
  {"name": "WindowManager", "components": [{"type": "WindowManager", "windows": [{"@id": "gw"}]}]},
  {"name": "Recognizer", "components": [{"type": "GestureRecognizer", "id": "rec"}]},
  {"name": "GameWindow", "components": [{"type": "GameWindow", "id": "gw", "levelContainer": {"@id": "container"},
      "buttonNextLevel": {"@id": "next"}, "completeWidget": {"@id": "complete"}},
      {"type": "GameWindowAnimation", "flyKey": {"@id": "flyKey"}, "flyKeyTarget": {"@id": "counter"}, "flyTime": 0.5}],
   "children": [{"name": "LevelContainer", "id": "container"},
     {"name": "Complete", "id": "complete", "active": false, "children": [{"name": "Next", "id": "next", "active": false}]},
     {"name": "FlyKey", "components": [{"type": "CanvasGroup", "id": "flyKey"}]},
     {"name": "Counter", "id": "counter", "position": [300, 860]}]},
  {"name": "GameController", "components": [{"type": "GameController", "gameWindow": {"@id": "gw"}, "recognizer": {"@id": "rec"}}]}]})";

class CompletionTest : public test::FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    Engine::Reset();
    WindowManager::ResetState();
    Input::Install();
    std::ofstream(dir / "TestScene.json") << kScene;
    Assets::ClearCache();
    Instantiate(*Assets::LoadPrefab("TestScene"));
    Frames(3);
    c = GameController::instance;
    window = WindowManager::GetWindowInstance<GameWindow>();
    ASSERT_TRUE(c && c->currentLevel && window);
    other = GameObject::Create("Other")->AddComponent<OtherWindow>();
    // The scene lists only the game window; this one is registered here so that the tests can show
    // it.
    WindowManager::instance->windows.emplace_back(other);
  }
  void TearDown() override {
    Input::Reset();
    FlowTest::TearDown();
  }
  void Win() {
    // The level counts as won by its flag, with no drawing; LevelComplete then starts the
    // sequence.
    c->currentLevel->complete = true;
    c->LevelComplete();
  }
  // Frames until the next-level button shows, or -1.
  int FramesToNextButton(int limit = 400) {
    // Checks before stepping, so 0 means the button was ready already.
    for (int i = 0; i <= limit; ++i) {
      if (window->NextLevelReady()) return i;
      Frames(1);
    }
    return -1;
  }
  GameController* c = nullptr;
  GameWindow* window = nullptr;
  OtherWindow* other = nullptr;
};

TEST_F(CompletionTest, StepsFollowTheDelays) {
  struct Case {
    float toComplete, toAds;
    bool afterHintVideo;
    int frames;  // 60 per second; the after-level request adds half a second
  };
  // Frames are (toComplete + toAds + 0.5) * 60: 2.5 s gives 150 and 1.25 s gives 75. After a hint
  // video only the first delay is left, 1 s or 60 frames. With both delays 0 the half second is 30
  // frames, and 31 is expected, within the tolerance of 1.
  for (const auto& k : {Case{1, 1, false, 150}, Case{0.5f, 0.25f, false, 75}, Case{1, 1, true, 60}, Case{0, 0, false, 31}}) {
    // Every case starts from level 1 again, since the one before moved the index on.
    c->LoadLevel(1);
    Frames(1);
    window->delayToComplete = k.toComplete;
    window->delayToAds = k.toAds;
    if (k.afterHintVideo) window->OnVideoRewardedAndShowHint();
    const int level = c->CurrentLevelIndex();
    Win();
    EXPECT_TRUE(window->completeWidget->activeSelf()) << "the panel shows at once";
    EXPECT_EQ(c->CurrentLevelIndex(), level) << "the next level is chosen in step 2";
    const int frames = FramesToNextButton();
    EXPECT_NEAR(frames, k.frames, 1) << k.toComplete << " / " << k.toAds << (k.afterHintVideo ? " after a hint video" : "");
    EXPECT_EQ(c->CurrentLevelIndex(), level + 1);
    EXPECT_TRUE(window->buttonNextLevel->activeSelf());
    // The hint video's exemption lasts for one completion: were it still set after the third case,
    // the fourth would finish too early.
    EXPECT_FALSE(window->SkipInterstitialAfterLevel());
  }
}

TEST_F(CompletionTest, CoveredByAnotherWindowTheSequenceFinishesWhenShownAgain) {
  for (int coverAfter : {10, 80}) {  // before and after the next level was chosen
    c->LoadLevel(1);
    Frames(1);
    Win();
    Frames(coverAfter);
    WindowManager::ShowWindow<OtherWindow>();
    // Five seconds hidden: the sequence must not finish while its window is covered.
    Frames(300);
    EXPECT_FALSE(window->NextLevelReady());
    const int chosen = c->CurrentLevelIndex();
    WindowManager::ShowWindow<GameWindow>();
    ASSERT_GE(FramesToNextButton(), 0) << "covered after " << coverAfter << " frames: stuck without a next button";
    // Covered at frame 10 the index is still 1, so chosen + 1 = 2; at frame 80 it is already 2 and
    // must stay.
    EXPECT_EQ(c->CurrentLevelIndex(), coverAfter < 60 ? chosen + 1 : chosen) << "the next level is chosen once";
    EXPECT_EQ(c->CurrentLevelIndex(), 2);
  }
}

TEST_F(CompletionTest, ANewLevelStopsTheSequenceOfTheOldOne) {
  Win();
  Frames(10);
  c->LoadLevel(3);
  Frames(200);
  EXPECT_FALSE(window->NextLevelReady());
  // A leftover sequence would have moved the index from 3 to 4.
  EXPECT_EQ(c->CurrentLevelIndex(), 3) << "no next level was chosen for the level now on screen";
}

TEST_F(CompletionTest, AFlyingKeyLandsAfterItsWindowCloses) {
  auto* anim = window->gameObject()->GetComponent<GameWindowAnimation>();
  int landed = 0;
  anim->LaunchFlyKey(3, [&](int n) { landed += n; });
  anim->LaunchFlyKey(1, nullptr);  // nobody to pay: it only flies
  Frames(5);
  WindowManager::ShowWindow<OtherWindow>();
  ASSERT_FALSE(window->gameObject()->activeSelf());
  // The scene sets flyTime to 0.5 s, 30 frames. After 5 + 20 = 25 the key is still in the air; 20
  // more make 45 and it has landed.
  Frames(20);
  EXPECT_EQ(landed, 0);
  Frames(20);
  EXPECT_EQ(landed, 3);
  EXPECT_EQ(anim->FlightsInAir(), 0);
}

}  // namespace
}  // namespace df
