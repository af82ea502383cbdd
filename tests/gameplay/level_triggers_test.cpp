/*
 * Checks how gesture triggers, counters and changers drive a level from a recognised stroke to its
 * win, and also covers hints, the tutorial hand and level centring. A typical level test builds
 * objects under the container, runs a frame so the components start, then feeds results straight
 * into a detector's recognition event instead of drawing. A trigger that accepts a result
 * completes; the level then applies its All or Any rule, switches its detectors off at once and
 * reports the win through the controller a frame later. Changer tests use bare triggers and watch
 * which objects are hidden or shown.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/gesture/DrawDetector.h"
#include "engine/gesture/GestureLineDrawer.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "flow_fixture.h"
#include "gameplay/BaseLevel.h"
#include "gameplay/Changer.h"
#include "gameplay/GestureTrigger.h"
#include "gameplay/MultyTriggerCounter.h"

namespace df {
namespace {

// A successful result for the given id with the other values fixed, so a test can name a pattern
// without drawing or matching a stroke.
GestureResult Recognized(const std::string& id) { return GestureResult{true, id, 0.9f, 0}; }

// Adds one for each Info line containing the text. The match is by substring, a line holding the
// text twice still counts once, and the same text at another log level is ignored.
int CountInfo(const LogCapture& log, const std::string& text) {
  int n = 0;
  for (auto& l : log.Lines()) n += l.level == LogLevel::Info && l.text.find(text) != std::string::npos;
  return n;
}

// Extends the flow fixture with a window manager and a count of reported wins. The controller,
// settings, recognizer, window and container come from the base, so its SetUp has to run first.
class LevelTest : public test::FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    auto* managerObject = GameObject::Create("WindowManager");
    manager = managerObject->AddComponent<WindowManager>();
    // The window has to be in the list before Init, because registering it is what switches it off
    // and makes the reactivation below necessary.
    manager->windows.emplace_back(window);
    WindowManager::Init(manager);
    windowObject->SetActive(true);  // registration switched it off
    controller->onLevelComplete.Add([this] { ++levelCompletes; });
  }

  /// A level root under the container; add triggers, then run a frame to start it.
  BaseLevel* MakeLevel(CompleteTypes type = CompleteTypes::All) {
    auto* root = GameObject::Create("Level", container);
    auto* level = root->AddComponent<BaseLevel>();
    level->completeType = type;
    // Pattern points are fractions of the trigger's rectangle. On a 300 x 300 trigger centred at
    // the origin, "flat" runs from x = -150 to 150 at y = 0, and "tall" does the same along y. The
    // hint tests rely on these end points.
    level->gesturePatterns = {GesturePattern{"flat", {GestureLine{{{0, 0.5f}, {1, 0.5f}}, false}}},
                              GesturePattern{"tall", {GestureLine{{{0.5f, 0}, {0.5f, 1}}, false}}}};
    return level;
  }
  /// A 300 x 300 gesture trigger with its draw detector.
  GestureTrigger* AddTrigger(BaseLevel* level, const std::string& name, const std::string& id, Vec3 at = {}) {
    auto* o = GameObject::Create(name, level->gameObject());
    o->localPosition = at;
    o->AddComponent<RectTransform>()->sizeDelta = {300, 300};
    // The detector sits on the same object as the trigger, which is how tests reach it through
    // Detector().
    o->AddComponent<DrawDetector>();
    auto* t = o->AddComponent<GestureTrigger>();
    t->idGesture = id;
    return t;
  }
  // Raises the detector's event directly, so neither the recognizer nor the acceptance score plays
  // a part. Run a frame after building the level before calling this, so that the trigger has
  // started and listens.
  static void Recognize(GestureTrigger* t, const GestureResult& r) { t->Detector()->OnRecognition.Invoke(r); }

  WindowManager* manager = nullptr;
  // Wins reported by the controller, not wins reached. It lags level->complete by a frame, and
  // gtest builds a new fixture per test, so it starts at 0 each time.
  int levelCompletes = 0;
};

TEST_F(LevelTest, StartHandsPatternsAndTheAcceptanceScoreOver) {
  // Set before the frame that starts the level, since that start is when the score is copied to
  // the detectors.
  settings->scoreToAccept = 0.81f;
  auto* level = MakeLevel();
  auto* t = AddTrigger(level, "A", "flat");
  Frames(1);
  EXPECT_EQ(recognizer->Patterns(), level->gesturePatterns);
  ASSERT_EQ(level->DrawDetectors().size(), 1u);
  EXPECT_EQ(t->Detector()->recognizer.Get(), recognizer);
  EXPECT_FLOAT_EQ(t->Detector()->scoreToAccept, 0.81f);
}

TEST_F(LevelTest, DetectorsUnderATriggerThatStartsHiddenAreWiredAndSwitchedOffAtTheWin) {
  settings->scoreToAccept = 0.81f;
  auto* level = MakeLevel(CompleteTypes::Any);
  auto* a = AddTrigger(level, "A", "flat");
  auto* later = AddTrigger(level, "Later", "tall", {0, -300, 0});
  later->gameObject()->SetActive(false);
  // Taken from the object itself because the trigger is inactive and has not started; the level
  // has to find and wire the detector without any help from it.
  auto* hidden = later->gameObject()->GetComponent<DrawDetector>();
  Frames(1);
  ASSERT_EQ(level->DrawDetectors().size(), 2u);
  EXPECT_EQ(hidden->recognizer.Get(), recognizer);
  EXPECT_FLOAT_EQ(hidden->scoreToAccept, 0.81f);
  Recognize(a, Recognized("flat"));
  Frames(2);
  EXPECT_EQ(levelCompletes, 1);
  // Reactivating the object must not bring its detector back: the win has to clear the detector's
  // own enabled flag, not merely rely on the object being hidden.
  later->gameObject()->SetActive(true);  // a changer showing it after the win
  EXPECT_FALSE(hidden->enabled()) << "no drawing on a won level";
}

TEST_F(LevelTest, StrokeDrawerOnTheRootTakesTheGameLineAndStopsWithTheWin) {
  settings->lineColor = Color{0.1f, 0.2f, 0.3f, 1};
  settings->lineThickness = 17;
  auto* root = GameObject::Create("Level", container);
  auto* drawer = root->AddComponent<GestureLineDrawer>();  // before the level, as in level files
  auto* level = root->AddComponent<BaseLevel>();
  auto* a = AddTrigger(level, "A", "flat");
  std::vector<bool> pencil;
  // OnPencilState is static and outlives this test, while the handler writes to a local vector. It
  // must be removed before the test returns.
  const Connection token = GestureLineDrawer::OnPencilState.Add([&](bool v) { pencil.push_back(v); });
  Frames(1);
  EXPECT_EQ(drawer->lineColor, settings->lineColor);
  EXPECT_FLOAT_EQ(drawer->lineThickness, 17);
  // Asserted rather than expected, because the next line calls it.
  ASSERT_TRUE(drawer->stopDrawing);
  EXPECT_FALSE(drawer->stopDrawing());
  Recognize(a, Recognized("flat"));
  EXPECT_TRUE(drawer->stopDrawing()) << "no more drawing on a won level";
  // Drops whatever was sent before the win, so the comparison below covers just the one frame
  // after it, in which a single false must arrive.
  pencil.clear();
  Frames(1);
  EXPECT_EQ(pencil, std::vector<bool>{false});
  GestureLineDrawer::OnPencilState.Remove(token);
}

TEST_F(LevelTest, AllNeedsEveryGestureTriggerAndWinsOnce) {
  auto* level = MakeLevel(CompleteTypes::All);
  auto* a = AddTrigger(level, "A", "flat");
  auto* b = AddTrigger(level, "B", "tall");
  auto* c = AddTrigger(level, "C", "");
  c->gameObject()->SetActive(false);  // inactive triggers count too
  Frames(1);
  ASSERT_EQ(level->GestureTriggers().size(), 3u);
  LogCapture log;
  Recognize(a, Recognized("flat"));
  Recognize(b, Recognized("tall"));
  EXPECT_FALSE(level->complete);
  // Completed directly, with no stroke, since an inactive trigger cannot be drawn on. It is the
  // third of three, so this call is the one that wins.
  c->SetComplete();
  EXPECT_TRUE(level->complete);
  EXPECT_EQ(CountInfo(log, "Level Complete"), 1);
  for (auto& d : level->DrawDetectors()) EXPECT_FALSE(d->enabled());
  EXPECT_EQ(levelCompletes, 0) << "the win is reported one frame later";
  Frames(1);
  EXPECT_EQ(levelCompletes, 1);
  EXPECT_EQ(controller->gameState, GameStates::AfterGame);
  // Resetting and completing a trigger makes the All rule true a second time. The level is already
  // complete, so neither the log line nor the report may be repeated.
  a->Reset();
  a->SetComplete();
  Frames(2);
  EXPECT_EQ(CountInfo(log, "Level Complete"), 1);
  EXPECT_EQ(levelCompletes, 1);
}

TEST_F(LevelTest, AnyWinsOnTheFirstTrigger) {
  auto* level = MakeLevel(CompleteTypes::Any);
  auto* a = AddTrigger(level, "A", "flat");
  auto* b = AddTrigger(level, "B", "tall");
  Frames(1);
  Recognize(b, Recognized("tall"));
  EXPECT_TRUE(level->complete);
  EXPECT_FALSE(a->Complete());
  EXPECT_FALSE(a->Detector()->enabled()) << "the other detectors stop too";
  Frames(1);
  EXPECT_EQ(levelCompletes, 1);
}

TEST_F(LevelTest, LevelGoneBeforeItsWinIsReportedReportsNothing) {
  auto* level = MakeLevel(CompleteTypes::Any);
  auto* a = AddTrigger(level, "A", "flat");
  Frames(1);
  Recognize(a, Recognized("flat"));
  // Destroyed in the same frame as the win, inside the one-frame gap before the report. The three
  // frames that follow would be ample for a report that was still pending.
  GameObject::DestroyImmediate(level->gameObject());
  Frames(3);
  EXPECT_EQ(levelCompletes, 0);
}

TEST_F(LevelTest, CountersAndChangersNeverWinALevel) {
  auto* level = MakeLevel(CompleteTypes::Any);
  // Under Any, one counted completion would win the level. The counter sits below the level root
  // like a trigger and is completed by hand, so the level must leave its kind out.
  auto* counter = GameObject::Create("Counter", level->gameObject())->AddComponent<MultyTriggerCounter>();
  Frames(1);
  counter->SetComplete();
  Frames(2);
  EXPECT_FALSE(level->complete);
  EXPECT_EQ(levelCompletes, 0);
}

TEST_F(LevelTest, GestureTriggerTakesOnlyItsPattern) {
  auto* level = MakeLevel();
  auto* a = AddTrigger(level, "A", "flat");
  auto* any = AddTrigger(level, "Any", "");
  auto* shown = GameObject::Create("Shown", level->gameObject());
  shown->SetActive(false);
  auto* hidden = GameObject::Create("Hidden", level->gameObject());
  a->showObjects.emplace_back(shown);
  a->hideObjects.emplace_back(hidden);
  Frames(1);

  // Two refusals in turn: a result with no recognition, then a recognised pattern with the wrong
  // id. Neither may complete the trigger or switch its objects.
  Recognize(a, GestureResult::Empty());
  Recognize(a, Recognized("tall"));
  EXPECT_FALSE(a->Complete());
  EXPECT_FALSE(shown->activeSelf());
  EXPECT_TRUE(hidden->activeSelf());
  Recognize(a, Recognized("flat"));
  EXPECT_TRUE(a->Complete());
  EXPECT_TRUE(shown->activeSelf());
  EXPECT_FALSE(hidden->activeSelf());
  // Recognised again: the objects are switched again, no second completion.
  shown->SetActive(false);
  // The handler is added after the first completion, so any call it gets would be a second one.
  int completions = 0;
  a->onComplete.Add([&] { ++completions; });
  Recognize(a, Recognized("flat"));
  EXPECT_TRUE(shown->activeSelf());
  EXPECT_EQ(completions, 0);

  Recognize(any, Recognized("tall"));
  EXPECT_TRUE(any->Complete()) << "an empty id accepts any recognised pattern";
}

TEST_F(LevelTest, AStrokeThatMatchesNothingIsAMistake) {
  struct Case {
    const char* what;
    bool alsoRecognized;
    bool levelComplete;
    // Expected both as the controller's errorCount and as the number of onError calls.
    int errors;
  };
  for (const Case c : {Case{"empty stroke", false, false, 1}, Case{"another detector recognised it", true, false, 0},
                       Case{"level already won", false, true, 0}}) {
    // The controller is shared by all three cases, so its count has to start again for each.
    controller->errorCount = 0;
    auto* level = MakeLevel();
    auto* a = AddTrigger(level, "A", "flat");
    auto* b = AddTrigger(level, "B", "tall");
    Frames(1);
    // Sets the flag directly instead of winning, so the third case tests the flag alone with no
    // win report involved.
    level->complete = c.levelComplete;
    int raised = 0;
    const Connection token = controller->onError.Add([&] { ++raised; });
    // The empty result comes first and the recognition second, in the same frame. The mistake must
    // therefore be judged later, once every detector has had its say. In the second case the level
    // needs both triggers and is not won, so the zero errors come from B's recognition alone.
    Recognize(a, GestureResult::Empty());
    if (c.alsoRecognized) Recognize(b, Recognized("tall"));
    Frames(2);
    EXPECT_EQ(controller->errorCount, c.errors) << c.what;
    EXPECT_EQ(raised, c.errors) << c.what;
    // The handler refers to a variable that ends with this pass of the loop.
    controller->onError.Remove(token);
    GameObject::Destroy(level->gameObject());
    Frames(1);
  }
}

TEST_F(LevelTest, MultyTriggerCounterCountsAndResets) {
  struct Case {
    int32_t counter;
    int completionsNeeded;
  };
  // With counter 2, the second completion completes it, and the first reset leaves 2, which is
  // still enough; the next leaves 1 and resets it. With 0, the first completion is needed to
  // trigger the check, and since the count cannot fall below 0 it never resets. With 3, the very
  // first reset drops it.
  for (const Case c : {Case{2, 2}, Case{0, 1}, Case{3, 3}}) {
    auto* root = GameObject::Create("Root");
    std::vector<BaseTrigger*> t;
    auto* counter = root->AddComponent<MultyTriggerCounter>();
    for (int i = 0; i < 3; ++i) {
      t.push_back(GameObject::Create("T" + std::to_string(i), root)->AddComponent<BaseTrigger>());
      counter->targets.emplace_back(t.back());
    }
    counter->counter = c.counter;
    int completions = 0, resets = 0;
    counter->onComplete.Add([&] { ++completions; });
    counter->onReset.Add([&] { ++resets; });
    Frames(1);
    for (int i = 0; i < 3; ++i) {
      t[static_cast<size_t>(i)]->SetComplete();
      EXPECT_EQ(counter->Complete(), i + 1 >= c.completionsNeeded) << "counter " << c.counter << " after " << i + 1;
    }
    // Completions past the threshold must not raise the event again: with counter 2, the third one
    // is silent.
    EXPECT_EQ(completions, 1) << "counter " << c.counter;
    // Resets bring the count down one at a time; the counter resets once it is below.
    for (int i = 2; i >= 0; --i) {
      t[static_cast<size_t>(i)]->Reset();
      // Here i is the number of targets still complete after this reset.
      EXPECT_EQ(counter->Complete(), i >= c.counter) << "counter " << c.counter << " at " << i;
    }
    EXPECT_EQ(resets, c.counter > 0 ? 1 : 0);
    GameObject::Destroy(root);
    Frames(1);
  }
}

// A changer is configured while its object is off, as a level asset would have it at load.
struct ChangerRig {
  Changer* changer = nullptr;
  BaseTrigger* a = nullptr;
  BaseTrigger* b = nullptr;
  GameObject* hide = nullptr;
  GameObject* show = nullptr;
  int completions = 0;
  int resets = 0;

  // Runs configure after the default lists are filled, so a callback may replace or extend them,
  // and after a and b exist, so it may use them through the rig being built. The handlers below
  // capture this, so the rig must stay where it is while the changer can still fire.
  explicit ChangerRig(std::function<void(Changer&)> configure) {
    auto* root = GameObject::Create("Root");
    a = GameObject::Create("A", root)->AddComponent<BaseTrigger>();
    b = GameObject::Create("B", root)->AddComponent<BaseTrigger>();
    hide = GameObject::Create("Hide", root);
    show = GameObject::Create("Show", root);
    show->SetActive(false);
    auto* o = GameObject::Create("Changer", root);
    o->SetActive(false);
    o->localPosition = {40, 50, 0};
    o->localScale = {2, 2, 1};
    changer = o->AddComponent<Changer>();
    changer->waitForTriggers = {a};
    changer->needToHide.emplace_back(hide);
    changer->needToShow.emplace_back(show);
    configure(*changer);
    // Added after configure, so a handler registered there comes before these counters.
    changer->onComplete.Add([this] { ++completions; });
    changer->onReset.Add([this] { ++resets; });
    // Activation comes last: the changer wakes with every field already in place.
    o->SetActive(true);
  }
  // True only when both halves are done. A false result can also mean that just one half was
  // undone, which is why some tests check hide and show separately as well.
  bool Changed() const { return !hide->activeSelf() && show->activeSelf(); }
};

TEST_F(LevelTest, ChangerWithInvertWaitsForOneCompleteAndOneNot) {
  ChangerRig r([&](Changer& c) {
    c.waitForTriggers = {r.a, r.b};
    // Matched to waitForTriggers by index: A must be complete and B must not be.
    c.invert = {false, true};
    c.resetOnTargetReset = true;
    c.showInMyPosition = true;
    c.showWithMyScale = true;
  });
  r.a->SetComplete();
  EXPECT_TRUE(r.Changed()) << "no delay: the change happens at once";
  EXPECT_TRUE(r.changer->Complete());
  EXPECT_EQ(r.show->WorldPosition(), r.changer->gameObject()->WorldPosition());
  EXPECT_EQ(r.show->localScale, Vec3(2, 2, 1));
  // B's completion breaks the condition, but the change stands; a watched reset undoes it, not a
  // condition that stops holding.
  r.b->SetComplete();
  EXPECT_TRUE(r.Changed());
  EXPECT_EQ(r.completions, 1);
  r.a->Reset();
  EXPECT_FALSE(r.Changed()) << "the watched reset undoes the change";
  EXPECT_TRUE(r.hide->activeSelf());
  EXPECT_FALSE(r.changer->Complete());
}

TEST_F(LevelTest, ChangerInvertedOnlyBecomesReadyThroughAReset) {
  ChangerRig r([&](Changer& c) { c.invert = {true}; });
  // "Not complete" was true from the start, yet nothing has changed: the condition is checked when
  // a watched trigger fires, and at this moment A is complete.
  r.a->SetComplete();
  EXPECT_FALSE(r.Changed());
  r.a->Reset();
  EXPECT_TRUE(r.Changed()) << "a reset runs the readiness check, and not-complete is what it waits for";
}

TEST_F(LevelTest, ChangerWithoutResetOnTargetResetKeepsItsChange) {
  ChangerRig r([](Changer&) {});
  r.a->SetComplete();
  r.a->Reset();
  EXPECT_TRUE(r.Changed());
  EXPECT_TRUE(r.changer->Complete());
}

TEST_F(LevelTest, ChangerDelaysAndTheTopPanelBlock) {
  ChangerRig r([](Changer& c) {
    // The first delay comes before the objects switch, the second between the switch and
    // completion, and the panel returns a second after that: 0.5 + 0.25 + 1 = 1.75 s.
    c.delay = 0.5f;
    c.completeDelay = 0.25f;
    c.disableTopPanelOnComplete = true;
  });
  std::vector<std::pair<bool, double>> panel;
  controller->onSetTopPanelActive.Add([&](bool v) { panel.emplace_back(v, Time::time); });
  const double t0 = Time::time;
  r.a->SetComplete();
  ASSERT_EQ(panel.size(), 1u);
  EXPECT_FALSE(panel[0].first) << "blocked at once";
  // The frame counts straddle each deadline. At 60 frames a second, 28 frames are 0.47 s and 32
  // are 0.53 s, either side of the 0.5 s switch; 48 are 0.8 s, past completion at 0.75 s; 110 are
  // 1.83 s, past the panel's return.
  Frames(28);
  EXPECT_FALSE(r.Changed());
  Frames(4);
  EXPECT_TRUE(r.Changed());
  EXPECT_FALSE(r.changer->Complete());
  Frames(16);
  EXPECT_TRUE(r.changer->Complete());
  Frames(62);
  ASSERT_EQ(panel.size(), 2u);
  EXPECT_TRUE(panel[1].first);
  EXPECT_NEAR(panel[1].second - t0, 1.75, 0.05) << "delay + completeDelay + 1 s";
}

TEST_F(LevelTest, ChangerWithNoDelaysBlocksTheTopPanelForOneSecond) {
  ChangerRig r([](Changer& c) { c.disableTopPanelOnComplete = true; });
  std::vector<double> off, on;
  controller->onSetTopPanelActive.Add([&](bool v) { (v ? on : off).push_back(Time::time); });
  r.a->SetComplete();
  EXPECT_TRUE(r.Changed());
  EXPECT_TRUE(r.changer->Complete()) << "same frame";
  Frames(70);
  ASSERT_EQ(off.size(), 1u);
  ASSERT_EQ(on.size(), 1u);
  EXPECT_NEAR(on[0] - off[0], 1.0, 0.05);
}

TEST_F(LevelTest, ChangerThatHidesItselfCompletesFirstThenResets) {
  bool activeWhenCompleted = false;
  ChangerRig r([&](Changer& c) {
    c.resetOnDisable = true;
    // Adds the changer's own object after the ordinary one, so carrying out the change disables
    // the changer in the middle of its own work.
    c.needToHide.emplace_back(c.gameObject());
    // Records whether the object was still active when completion fired; the counters alone could
    // not show that order.
    c.onComplete.Add([&c, &activeWhenCompleted] { activeWhenCompleted = c.gameObject()->activeSelf(); });
  });
  r.a->SetComplete();
  EXPECT_EQ(r.completions, 1);
  EXPECT_TRUE(activeWhenCompleted) << "completes before hiding itself";
  EXPECT_FALSE(r.changer->gameObject()->activeSelf());
  EXPECT_EQ(r.resets, 1) << "then the disable resets it";
  EXPECT_FALSE(r.changer->Complete());
  Frames(70);
  EXPECT_EQ(r.completions, 1) << "a hidden changer does not complete at the end of its change";
}

TEST_F(LevelTest, ChangerDestroyedDuringItsDelayChangesNothing) {
  ChangerRig r([](Changer& c) {
    c.delay = 0.5f;
    c.disableTopPanelOnComplete = true;
  });
  int panelOn = 0;
  // Adds 1 for true and 0 for false, so the initial block is not counted.
  controller->onSetTopPanelActive.Add([&](bool v) { panelOn += v; });
  r.a->SetComplete();
  Frames(5);
  GameObject::Destroy(r.changer->gameObject());
  // Well past the half second of delay plus the one second of blocking, so a leftover timer would
  // have shown itself.
  Frames(120);
  EXPECT_TRUE(r.hide->activeSelf());
  EXPECT_FALSE(r.show->activeSelf());
  EXPECT_EQ(r.completions, 0);
  EXPECT_EQ(panelOn, 0) << "the panel stays blocked until the next level load";
}

TEST_F(LevelTest, DisabledChangerStillHearsResets) {
  ChangerRig r([](Changer& c) {
    c.resetOnTargetReset = true;
    c.resetOnDisable = true;
  });
  r.a->SetComplete();
  ASSERT_TRUE(r.Changed());
  // This disable raises the first reset. The later reset of A reaches a changer that is inactive,
  // and afterwards both objects must be back as they were.
  r.changer->gameObject()->SetActive(false);
  EXPECT_EQ(r.resets, 1) << "resetOnDisable";
  r.a->Reset();
  EXPECT_TRUE(r.hide->activeSelf()) << "the reset subscription outlives the disable";
  EXPECT_FALSE(r.show->activeSelf());
}

TEST_F(LevelTest, AChangerSwitchedOffAndOnHearsAWatchedResetOnce) {
  ChangerRig r([](Changer& c) { c.resetOnTargetReset = true; });
  // Each pass runs the enable step again. Were a subscription added every time, one reset of A
  // could be heard four times: once for the first activation and three for these.
  for (int i = 0; i < 3; ++i) {
    r.changer->gameObject()->SetActive(false);
    r.changer->gameObject()->SetActive(true);
  }
  r.a->SetComplete();
  ASSERT_EQ(r.completions, 1);
  r.a->Reset();
  EXPECT_EQ(r.resets, 1) << "one reset per watched reset, however often the changer was re-enabled";
  r.a->SetComplete();
  EXPECT_EQ(r.completions, 2) << "and one change per completion";
}

TEST_F(LevelTest, ChangersThatUndoOnEachOthersResetStopAfterOneRound) {
  // X changes when A is complete and Y is not; Y changes once X is. Both undo on a watched reset,
  // so a reset of A runs X -> Y -> X ...: each must undo once and the chain must end.
  auto* root = GameObject::Create("Root");
  auto* a = GameObject::Create("A", root)->AddComponent<BaseTrigger>();
  auto* xo = GameObject::Create("X", root);
  auto* yo = GameObject::Create("Y", root);
  xo->SetActive(false);
  yo->SetActive(false);
  auto* x = xo->AddComponent<Changer>();
  auto* y = yo->AddComponent<Changer>();
  auto* xShows = GameObject::Create("XShows", root);
  auto* yShows = GameObject::Create("YShows", root);
  xShows->SetActive(false);
  yShows->SetActive(false);
  // The two changers watch each other, with Y inverted for X. Y's completion therefore makes X's
  // condition false, but that must not undo X.
  x->waitForTriggers = {a, y};
  x->invert = {false, true};
  x->needToShow.emplace_back(xShows);
  y->waitForTriggers = {x};
  y->needToShow.emplace_back(yShows);
  x->resetOnTargetReset = y->resetOnTargetReset = true;
  int xResets = 0, yResets = 0;
  x->onReset.Add([&] { ++xResets; });
  y->onReset.Add([&] { ++yResets; });
  xo->SetActive(true);
  yo->SetActive(true);

  a->SetComplete();
  ASSERT_TRUE(x->Complete());
  ASSERT_TRUE(y->Complete());
  ASSERT_TRUE(xShows->activeSelf() && yShows->activeSelf());
  // X undoes and resets, Y hears it and does the same, and Y's reset comes back to X, which is
  // already undone and must stay quiet. Without that stop the resets would go round without end.
  a->Reset();
  EXPECT_FALSE(x->Complete());
  EXPECT_FALSE(y->Complete());
  EXPECT_FALSE(xShows->activeSelf());
  EXPECT_FALSE(yShows->activeSelf());
  EXPECT_EQ(xResets, 1);
  EXPECT_EQ(yResets, 1);
}

TEST_F(LevelTest, HintsAreLaidOnceCountedWhenPaidAndHiddenOnRecognition) {
  auto* level = MakeLevel();
  auto* a = AddTrigger(level, "A", "flat");
  auto* done = AddTrigger(level, "Done", "tall");
  Frames(1);
  Recognize(done, Recognized("tall"));
  level->ShowHint(false);
  EXPECT_EQ(controller->hintUsed, 1);
  EXPECT_TRUE(done->hintList.empty()) << "complete triggers get no hint";
  const size_t n = a->hintList.size();
  // 300 / 10 gives 30 steps, and the starting point makes 31 markers.
  ASSERT_EQ(n, 31u) << "300 units at maxPointDist 10";
  EXPECT_EQ(a->hintList[0]->gameObject()->parent(), level->gameObject());
  EXPECT_EQ(a->hintList[0]->gameObject()->WorldPosition(), Vec3(-150, 0, 0));
  for (auto& m : a->hintList) EXPECT_TRUE(m->gameObject()->activeSelf());

  level->ShowHint(false);
  EXPECT_EQ(a->hintList.size(), n) << "laid once";
  // Each paid request counts, even when the markers already exist and none are added.
  EXPECT_EQ(controller->hintUsed, 2);

  // The multiplier climbs to 1 over about a second: half way after 30 frames, and held at 1 after
  // 70.
  Frames(30);
  EXPECT_NEAR(a->HintMul(), 0.5f, 0.02f);
  Frames(40);
  EXPECT_FLOAT_EQ(a->HintMul(), 1.f);
  // Samples markers 0, 10, 20 and 30, so both ends of the line are covered. With the multiplier at
  // 1, each alpha must equal the pulse formula for the current time.
  for (size_t i = 0; i < n; i += 10)
    EXPECT_NEAR(a->hintList[i]->alpha, GestureTrigger::PulseAlpha(i, n, Time::time, 1), 1e-4f);

  Recognize(a, Recognized("flat"));
  for (auto& m : a->hintList) EXPECT_FALSE(m->gameObject()->activeSelf());
  EXPECT_FALSE(a->HintShowed());
}

TEST_F(LevelTest, HintReachesATriggerThatStartsHidden) {
  // A trigger a changer shows later has not started when the hint is bought; it still gets its
  // markers, like a trigger hidden after its start.
  auto* level = MakeLevel();
  auto* a = AddTrigger(level, "A", "flat");
  auto* later = AddTrigger(level, "Later", "tall", {0, -300, 0});
  later->gameObject()->SetActive(false);
  Frames(1);
  level->ShowHint(false);
  EXPECT_EQ(a->hintList.size(), 31u);
  ASSERT_EQ(later->hintList.size(), 31u);
  // The trigger is centred at y = -300 and "tall" spans 150 either side, so its markers run from
  // -450 up to -150.
  EXPECT_EQ(later->hintList.front()->gameObject()->WorldPosition(), Vec3(0, -450, 0));
  EXPECT_EQ(later->hintList.back()->gameObject()->WorldPosition(), Vec3(0, -150, 0));
}

TEST_F(LevelTest, HintOnAnUnknownPatternIsLoggedAndPlacesNothing) {
  auto* level = MakeLevel();
  // The id "door" is not among the level's patterns, so there are no points to lay markers along;
  // the error names the object, not the id.
  auto* a = AddTrigger(level, "Door", "door");
  Frames(1);
  LogCapture log;
  level->ShowHint(false);
  EXPECT_TRUE(log.ContainsError("GesturePattern not found for Door"));
  EXPECT_TRUE(a->hintList.empty());
  Recognize(a, Recognized("door"));
  EXPECT_TRUE(a->Complete()) << "recognition compares ids only";
}

TEST_F(LevelTest, MarkersKeepTheirSpacingOnAScaledTrigger) {
  auto* level = MakeLevel();
  level->gameObject()->localScale = {0.5f, 0.5f, 1};  // the root's own scale is not counted
  // Built by hand because AddTrigger parents straight to the level, and here a scaled object has
  // to stand in between.
  auto* holder = GameObject::Create("Holder", level->gameObject());
  holder->localScale = {2, 2, 1};
  auto* o = GameObject::Create("A", holder);
  o->AddComponent<RectTransform>()->sizeDelta = {300, 300};
  o->AddComponent<DrawDetector>();
  auto* a = o->AddComponent<GestureTrigger>();
  a->idGesture = "flat";
  Frames(1);
  level->ShowHint(false);
  // The holder doubles 300 to 600, giving 60 steps and 61 markers. Had the root's 0.5 counted too,
  // the length would be 300 and the count 31.
  ASSERT_EQ(a->hintList.size(), 61u) << "600 level units at maxPointDist 10";
  // Markers hang from the level root, so the last one is at 150 x 2 = 300 in level units and does
  // not inherit the holder's scale.
  EXPECT_EQ(a->hintList.back()->gameObject()->localPosition, Vec3(300, 0, 0));
  EXPECT_EQ(a->hintList.back()->gameObject()->localScale, Vec3(1, 1, 1));
}

TEST_F(LevelTest, TutorialHandTracesTheOpenTriggerAndMovesOn) {
  settings->tutorialLevelCount = 2;
  settings->handSpeed = 600;
  auto* hand = GameObject::Create("Hand", windowObject);
  hand->SetActive(false);
  window->tutorialHand.Reset(hand);
  auto* level = MakeLevel();
  auto* a = AddTrigger(level, "A", "flat", {0, 300, 0});
  auto* b = AddTrigger(level, "B", "tall", {0, -300, 0});
  // Waits for the hand for at most ten frames, so the test does not depend on the exact frame it
  // appears in.
  for (int i = 0; i < 10 && !hand->activeSelf(); ++i) Frames(1);
  ASSERT_TRUE(hand->activeSelf());
  EXPECT_EQ(controller->hintUsed, 0) << "tutorial hints are free";
  ASSERT_FALSE(a->hintList.empty());
  ASSERT_FALSE(b->hintList.empty());
  for (auto& m : a->hintList) EXPECT_FALSE(m->gameObject()->activeSelf()) << "tutorial markers stay invisible";
  EXPECT_EQ(hand->WorldPosition(), a->hintList[0]->gameObject()->WorldPosition());
  EXPECT_EQ(hand->parent(), windowObject) << "the window keeps its hand";

  // At 60 frames a second, six frames at 600 units a second cover about 60 units, putting the hand
  // near x = -90, inside the limits of -130 and -80.
  Frames(6);
  const Vec3 p = hand->WorldPosition();
  EXPECT_NEAR(p.y, 300, 1e-3);
  EXPECT_GT(p.x, -150 + 20);
  EXPECT_LT(p.x, -150 + 70) << "walks at handSpeed units a second";

  // Recognised between frames: the walk notices it on the next frame, waits one more and only
  // then puts the hand on the next open trigger's first point.
  Recognize(a, Recognized("flat"));
  // Read before the frames run, as the place where the hand must not yet be after one frame and
  // must be after two.
  const Vec3 nextStart = b->hintList[0]->gameObject()->WorldPosition();
  Frames(1);
  EXPECT_NE(hand->WorldPosition(), nextStart) << "one frame passes before the jump";
  EXPECT_NEAR(hand->WorldPosition().y, 300, 1e-3) << "and the hand stops walking the won trigger";
  Frames(1);
  EXPECT_EQ(hand->WorldPosition(), nextStart) << "the hand goes to the next open trigger";

  // A paid hint on a tutorial level finds the markers laid: nothing new, nothing shown.
  const size_t before = b->hintList.size();
  level->ShowHint(false);
  EXPECT_EQ(b->hintList.size(), before);
  EXPECT_FALSE(b->hintList[1]->gameObject()->activeSelf());

  Recognize(b, Recognized("tall"));
  Frames(4);
  EXPECT_FALSE(hand->activeSelf()) << "the hand goes when the level is won";
}

TEST_F(LevelTest, TutorialOnlyOnTheFirstLevels) {
  settings->tutorialLevelCount = 2;
  auto* hand = GameObject::Create("Hand", windowObject);
  window->tutorialHand.Reset(hand);
  // With a tutorial count of 2, level 2 is the last to show the hand and level 3 the first without
  // it.
  for (const auto& [number, tutorial] : {std::pair{2, true}, std::pair{3, false}}) {
    // Switched off before each load, so its state afterwards comes from this level and not from
    // the previous pass.
    hand->SetActive(false);
    controller->LoadLevel(number);  // real level numbers: the last tutorial one and the next
    auto* level = MakeLevel();
    AddTrigger(level, "A", "flat");
    Frames(8);
    EXPECT_EQ(hand->activeSelf(), tutorial) << "level " << number;
    // Clears everything under the container, not just the level made here, so the next number
    // starts with an empty one.
    for (auto& c : container->children()) GameObject::Destroy(c.get());
    Frames(1);
  }
}

TEST_F(LevelTest, LevelDestroyedMidTutorialSwitchesTheHandOff) {
  settings->tutorialLevelCount = 2;
  auto* hand = GameObject::Create("Hand", windowObject);
  hand->SetActive(false);
  // The hand belongs to the window and the level merely borrows it: destroying the level must
  // switch it off but leave the window's reference valid.
  window->tutorialHand.Reset(hand);
  auto* level = MakeLevel();
  AddTrigger(level, "A", "flat");
  Frames(8);
  ASSERT_TRUE(hand->activeSelf());
  GameObject::Destroy(level->gameObject());
  Frames(2);
  EXPECT_FALSE(hand->activeSelf());
  EXPECT_TRUE(window->tutorialHand) << "the hand survives the level";
}

TEST_F(LevelTest, CalcLevelCenterOverItsImages) {
  struct Case {
    std::vector<Vec3> images;  // 100 x 100 images at these positions in a root at y = 20
    float rootY;
  };
  // The root's new y is minus the midpoint of top and bottom, both of which start at 0. An image
  // at 500 in a root at 20 reaches 20 + 500 + 50 = 570, so alone it gives -(570 + 0) / 2 = -285.
  // Adding one at -700 puts the bottom at -730 and gives 80.
  const Case cases[] = {
      {{{0, 500, 0}}, -285},              // top 570; all above 0, so bottom stays 0
      {{{0, 500, 0}, {0, -700, 0}}, 80},  // top 570, bottom -730
      {{{0, -500, 0}}, 265},              // top stays 0, bottom -530
  };
  for (const auto& c : cases) {
    auto* level = MakeLevel();
    // All three coordinates start off zero, so the check below also proves that x and z are set to
    // 0.
    level->gameObject()->localPosition = {10, 20, 5};
    for (Vec3 p : c.images) {
      auto* o = GameObject::Create("Img", level->gameObject());
      o->localPosition = p;
      o->AddComponent<RectTransform>()->sizeDelta = {100, 100};
      o->AddComponent<Image>();
    }
    level->CalcLevelCenter();
    EXPECT_EQ(level->gameObject()->WorldPosition(), Vec3(0, c.rootY, 0));
    GameObject::Destroy(level->gameObject());
    Frames(1);
  }
}

}  // namespace
}  // namespace df
