// Draw detectors and the line drawer driven through the real input path: pointer events queued
// in window pixels, one frame at a time.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/gesture/DrawDetector.h"
#include "engine/gesture/GestureLineDrawer.h"
#include "engine/gesture/GestureRecognizer.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "support/EngineFixture.h"

namespace df {
namespace {

// Holds what one recognition event delivered, copied out as plain values so that a test can read
// it after the event has returned.
struct Report {
  std::string id;
  // True only when the handler received the very object that GestureResult::Empty() returns. An
  // equal but separate empty result would leave it false.
  bool sharedEmpty = false;
  float score = 0;
};

// Every test drives one detector on the object "Area". Points are given in the unit space of its
// rectangle, turned into world units by World() and into pixels by Screen(), then queued. Nothing
// reaches the detector until Frames() runs. Outcomes collect in reports in the order the events
// fire.
class DrawDetectorTest : public test::EngineTest {
 protected:
  // The detector's rectangle: 400 x 400 world units centred on (100, 200).
  static constexpr Vec2 CENTRE{100, 200};
  // With CENTRE this puts the rectangle at x from -100 to 300 and y from 0 to 400.
  static constexpr float SIZE = 400;

  // The window size has to be set before a test calls Screen(), because the pixel positions come
  // from the camera. The can-draw hook is static and outlives a single detector, so it is cleared
  // here as well as in TearDown().
  void SetUp() override {
    EngineTest::SetUp();
    Camera::Main().SetWindowSize(1080, 1920);
    Input::Reset();
    Input::Install();
    DrawDetector::SetCanDraw(nullptr);

    recognizer = GameObject::Create("Recognizer")->AddComponent<GestureRecognizer>();
    // One pattern has a single line and the other has two. A lone diagonal could therefore still
    // become a cross, which is what the waiting and time-out tests build on.
    recognizer->SetPatterns({
        {"line", {{{{0.1f, 0.5f}, {0.9f, 0.5f}}, false}}},
        {"cross", {{{{0.2f, 0.2f}, {0.8f, 0.8f}}, false}, {{{0.2f, 0.8f}, {0.8f, 0.2f}}, false}}},
    });
    GameObject* area = GameObject::Create("Area");
    area->localPosition = {CENTRE.x, CENTRE.y, 0};
    area->AddComponent<RectTransform>()->sizeDelta = {SIZE, SIZE};
    detector = area->AddComponent<DrawDetector>();
    detector->recognizer.Reset(recognizer);
    // The address has to be compared here, inside the handler, since a copied result would no
    // longer be the shared object.
    detector->OnRecognition.Add([this](const GestureResult& r) {
      reports.push_back({r.id, &r == &GestureResult::Empty(), r.score});
    });
  }
  // A hook may capture a local variable of the test by reference, so it must be gone before
  // anything else can ask it.
  void TearDown() override {
    DrawDetector::SetCanDraw(nullptr);
    Input::Reset();
    EngineTest::TearDown();
  }

  // Maps (0.5, 0.5) to CENTRE. For (0.1, 0.5), x is 100 - 0.4 * 400 = -60 and y stays 200. Values
  // outside 0 to 1 give points outside the rectangle.
  static Vec2 World(Vec2 unit) { return {CENTRE.x + (unit.x - 0.5f) * SIZE, CENTRE.y + (unit.y - 0.5f) * SIZE}; }
  static Vec2 Screen(Vec2 unit) { return Camera::Main().WorldToScreenPoint(Vec3(World(unit))); }
  // Only queues the event. Several calls before one Frames(1) therefore arrive in the same frame,
  // which some tests use on purpose.
  static void Pointer(PointerEventType type, Vec2 unit) { Input::Queue({type, PointerEvent::MOUSE_ID, Screen(unit)}); }

  /// Presses at the first point, moves through the others one frame each, releases at the last.
  static void Stroke(const std::vector<Vec2>& unitPoints, int steps = 8) {
    Pointer(PointerEventType::Down, unitPoints.front());
    Frames(1);
    // Two points with 8 steps take 10 frames: one for the press, eight for the moves and one for
    // the release. Keep this in mind when a test counts frames against a time-out. A list of one
    // point skips the loop and becomes a tap.
    for (size_t i = 1; i < unitPoints.size(); ++i)
      for (int k = 1; k <= steps; ++k) {
        // k starts at 1 because the previous corner has already been sent, and k == steps lands on
        // the next corner itself.
        Pointer(PointerEventType::Move, Vec2::Lerp(unitPoints[i - 1], unitPoints[i], static_cast<float>(k) / steps));
        Frames(1);
      }
    Pointer(PointerEventType::Up, unitPoints.back());
    Frames(1);
  }


 public:
  // These are public because the case table in PressesThatStartNoStroke reaches detector through a
  // DrawDetectorTest&, which protected access from a derived test class does not allow.
  GestureRecognizer* recognizer = nullptr;
  DrawDetector* detector = nullptr;
  std::vector<Report> reports;
};

TEST_F(DrawDetectorTest, StrokeIsKeptInUnitSpaceAndRecognised) {
  Pointer(PointerEventType::Down, {0.1f, 0.5f});
  Frames(1);
  Pointer(PointerEventType::Move, {0.5f, 0.52f});
  Frames(1);
  ASSERT_TRUE(detector->Drawing());
  // One point comes from the press and one from the move. The tolerance below covers rounding on
  // the way from unit space to pixels and back.
  ASSERT_EQ(detector->CurrentStroke().size(), 2u);
  EXPECT_NEAR(detector->CurrentStroke()[0].x, 0.1f, 1e-4);
  EXPECT_NEAR(detector->CurrentStroke()[0].y, 0.5f, 1e-4);
  EXPECT_NEAR(detector->CurrentStroke()[1].x, 0.5f, 1e-4);
  EXPECT_NEAR(detector->CurrentStroke()[1].y, 0.52f, 1e-4);
  // The release lies 0.4 to the right of the last move. That position has to count as part of the
  // stroke, or only half of the line would have been drawn.
  Pointer(PointerEventType::Up, {0.9f, 0.5f});
  Frames(1);
  EXPECT_FALSE(detector->Drawing());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].id, "line");
  EXPECT_GE(reports[0].score, detector->scoreToAccept);

  Stroke({{0.9f, 0.48f}, {0.1f, 0.5f}});  // the other way round
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1].id, "line");
}

TEST_F(DrawDetectorTest, StrokeFollowsThePointerOutsideTheRectangle) {
  Pointer(PointerEventType::Down, {0.5f, 0.5f});
  Frames(1);
  // In world units this is (500, -100), well outside the rectangle. Only the press has to be
  // inside; later points are kept as they are, without clamping to 0 to 1.
  Pointer(PointerEventType::Move, {1.5f, -0.25f});
  Frames(1);
  ASSERT_TRUE(detector->Drawing());
  EXPECT_NEAR(detector->CurrentStroke().back().x, 1.5f, 1e-4);
  EXPECT_NEAR(detector->CurrentStroke().back().y, -0.25f, 1e-4);
  Pointer(PointerEventType::Up, {1.5f, -0.25f});
  Frames(1);
  ASSERT_EQ(reports.size(), 1u);
  // Leaving the rectangle does not cancel the stroke: it is still judged on release and reported
  // as matching nothing.
  EXPECT_TRUE(reports[0].sharedEmpty);
}

TEST_F(DrawDetectorTest, StrokeMatchingNothingReportsTheSharedEmptyResult) {
  // A single peaked line resembles neither pattern, nor one half of the cross, so the answer comes
  // at the release instead of after a wait.
  Stroke({{0.1f, 0.1f}, {0.5f, 0.9f}, {0.9f, 0.1f}});
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].sharedEmpty);
  EXPECT_TRUE(detector->LastResult().IsEmpty());

  // The right shape in the wrong place is no match either.
  Stroke({{0.1f, 0.95f}, {0.9f, 0.95f}});
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_TRUE(reports[1].sharedEmpty);
}

TEST_F(DrawDetectorTest, PressesThatStartNoStroke) {
  struct Case {
    const char* name;
    // Runs after the common reset, so it only has to set up what is special about its case.
    std::function<void(DrawDetectorTest&)> arrange;
    Vec2 press;
  };
  const Case cases[] = {
      {"outside the rectangle", [](DrawDetectorTest&) {}, {1.05f, 0.5f}},
      {"drawing not allowed", [](DrawDetectorTest&) { DrawDetector::SetCanDraw([] { return false; }); }, {0.1f, 0.5f}},
      {"detector disabled", [](DrawDetectorTest& t) { t.detector->SetEnabled(false); }, {0.1f, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one detector and one static hook. Without this reset, a refusal set up by
    // one case would also make the following ones pass.
    reports.clear();
    detector->SetEnabled(true);
    DrawDetector::SetCanDraw(nullptr);
    c.arrange(*this);
    // A full line that would be recognised, begun at the press point.
    Stroke({c.press, {0.5f, 0.5f}, {0.9f, 0.5f}});
    // In the first case the press is at x = 320, 20 units beyond the right edge, and the pointer
    // then moves into the rectangle. Entering with the button held must not begin a stroke either.
    EXPECT_FALSE(detector->Drawing());
    EXPECT_TRUE(reports.empty());
  }
}

TEST_F(DrawDetectorTest, CanDrawIsAskedOnlyAtThePress) {
  bool allowed = true;
  // The hook reads the local variable by reference, so changing allowed below changes its answer
  // without installing it again.
  DrawDetector::SetCanDraw([&] { return allowed; });
  Pointer(PointerEventType::Down, {0.1f, 0.5f});
  Frames(1);
  allowed = false;  // e.g. a popup opened mid-stroke: the stroke goes on
  // The Down that begins this call comes while the button is already held and the hook now
  // refuses. The report can therefore only come from the stroke begun by the first press.
  Stroke({{0.1f, 0.5f}, {0.9f, 0.5f}});
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].id, "line");
}

TEST_F(DrawDetectorTest, TwoLineShapeWaitsForItsSecondStroke) {
  Stroke({{0.2f, 0.2f}, {0.8f, 0.8f}});
  // The first diagonal matches half of the cross, so the detector holds back its verdict instead
  // of reporting an empty result.
  EXPECT_TRUE(reports.empty());
  EXPECT_TRUE(detector->Waiting());
  Frames(30);  // half a second: well inside the time-out
  // Runs from the pattern line's end to its start, so the second line is also accepted in reverse.
  Stroke({{0.8f, 0.2f}, {0.2f, 0.8f}});
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].id, "cross");
}

TEST_F(DrawDetectorTest, UnfinishedShapeIsEmptyOnceTheTimeOutRunsOut) {
  // Half a second is 30 frames here, and the two checks below sit on either side of it: 25 frames
  // after the stroke and 35 frames after it.
  recognizer->multiStrokeTimeout = 0.5f;
  Stroke({{0.2f, 0.2f}, {0.8f, 0.8f}});
  Frames(25);
  EXPECT_TRUE(reports.empty());
  Frames(10);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].sharedEmpty);
  EXPECT_FALSE(detector->Waiting());
  // The old line is forgotten: another single diagonal starts a new wait, not a cross.
  Stroke({{0.8f, 0.2f}, {0.2f, 0.8f}});
  // The count is still 1: the new diagonal has neither completed a cross with the old one nor been
  // reported as empty.
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_TRUE(detector->Waiting());
}

TEST_F(DrawDetectorTest, CancelledTouchIsDroppedAndTheWaitStillRunsOut) {
  recognizer->multiStrokeTimeout = 0.5f;
  Stroke({{0.2f, 0.2f}, {0.8f, 0.8f}});
  const int finger = 3;
  // Queued directly because Pointer() sends mouse events only, and this test needs a touch with
  // its own id.
  Input::Queue({PointerEventType::Down, finger, Screen({0.8f, 0.2f})});
  Frames(1);
  Input::Queue({PointerEventType::Move, finger, Screen({0.2f, 0.8f})});
  Frames(1);
  // Makes sure that the second line really was in progress, so that the cancel has something to
  // drop.
  ASSERT_TRUE(detector->Drawing());
  Input::Queue({PointerEventType::Cancel, finger, Screen({0.2f, 0.8f})});
  Frames(1);
  EXPECT_FALSE(detector->Drawing());
  EXPECT_TRUE(reports.empty());  // no cross from a stroke the system took away
  // 40 frames exceed the 30 of the time-out even if the count began at the cancel. The first
  // diagonal then ends as an empty result.
  Frames(40);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].sharedEmpty);
}

TEST_F(DrawDetectorTest, NewPatternListForgetsEarlierStrokes) {
  Stroke({{0.2f, 0.2f}, {0.8f, 0.8f}});
  ASSERT_TRUE(detector->Waiting());
  // The argument is a separate copy, so the recognizer is not handed its own list while replacing
  // it. Equal contents must still count as a new list.
  recognizer->SetPatterns(std::vector<GesturePattern>(recognizer->Patterns()));  // the next level, same shapes
  Frames(1);
  Stroke({{0.8f, 0.2f}, {0.2f, 0.8f}});
  EXPECT_TRUE(reports.empty());  // half a cross again, not a cross
}

TEST_F(DrawDetectorTest, DisablingMidStrokeDropsIt) {
  Pointer(PointerEventType::Down, {0.1f, 0.5f});
  Frames(1);
  Pointer(PointerEventType::Move, {0.6f, 0.5f});
  Frames(1);
  // The button stays down through the disabled frame, so enabling the detector again finds a held
  // pointer but no new press.
  detector->SetEnabled(false);
  Frames(1);
  detector->SetEnabled(true);
  Pointer(PointerEventType::Move, {0.9f, 0.5f});
  Frames(1);
  Pointer(PointerEventType::Up, {0.9f, 0.5f});
  Frames(1);
  // Had the old stroke been resumed, the points from 0.1 to 0.9 would have made a full line.
  EXPECT_TRUE(reports.empty());
  EXPECT_FALSE(detector->Drawing());
}

TEST_F(DrawDetectorTest, TapIsNoStroke) {
  // Press and release inside one frame.
  Pointer(PointerEventType::Down, {0.5f, 0.5f});
  // Both events are queued before a frame runs, so the detector meets the press and the release
  // together.
  Pointer(PointerEventType::Up, {0.5f, 0.5f});
  Frames(1);
  EXPECT_TRUE(reports.empty());
  EXPECT_FALSE(detector->Drawing());
  // A tap between the lines of a shape does not break it.
  Stroke({{0.2f, 0.2f}, {0.8f, 0.8f}});
  // With a single point this is a press and a release in successive frames. The step count has no
  // effect, as there is no segment to walk.
  Stroke({{0.5f, 0.5f}}, 1);
  Stroke({{0.8f, 0.2f}, {0.2f, 0.8f}});
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].id, "cross");
}

TEST_F(DrawDetectorTest, DotIsDrawnWithATapWhereItBelongs) {
  // "!": a stroke down and a dot below it, either first; a tap elsewhere is still nothing.
  recognizer->SetPatterns({{"bang", {{{{0.5f, 0.85f}, {0.5f, 0.35f}}, false}, {{{0.5f, 0.15f}}, false}}}});
  struct Case {
    const char* name;
    bool dotFirst;
    Vec2 tap;
    const char* expected;  // "" for the shared empty result, nullptr for no report at all
  };
  const Case cases[] = {
      {"dot after the stroke", false, {0.52f, 0.16f}, "bang"},
      {"dot before the stroke", true, {0.49f, 0.13f}, "bang"},
      {"tap far from the dot", false, {0.95f, 0.9f}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reports.clear();
    Frames(200);  // any wait from the case before has run out
    reports.clear();
    auto tap = [&] { Stroke({c.tap}, 1); };
    if (c.dotFirst) tap();
    Stroke({{0.5f, 0.85f}, {0.5f, 0.35f}});
    if (!c.dotFirst) tap();
    if (!c.expected) {
      EXPECT_TRUE(reports.empty());
      EXPECT_TRUE(detector->Waiting());  // the stroke still waits for its dot
      continue;
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].id, c.expected);
  }
}

TEST_F(DrawDetectorTest, DotDrawnAsAShortDashCounts) {
  recognizer->SetPatterns({{"bang", {{{{0.5f, 0.85f}, {0.5f, 0.35f}}, false}, {{{0.5f, 0.15f}}, false}}}});
  Stroke({{0.5f, 0.85f}, {0.5f, 0.35f}});
  Stroke({{0.49f, 0.16f}, {0.52f, 0.13f}}, 2);  // a dash 0.04 long where the dot is
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].id, "bang");
}

TEST_F(DrawDetectorTest, OneLineShapeThatBeginsALongerOneWaitsForIt) {
  // "slash" is one line of the cross: drawn alone it is reported once the wait runs out, drawn
  // with the other line the cross is, and never the slash from its first line.
  recognizer->multiStrokeTimeout = 0.5f;
  recognizer->SetPatterns({
      {"slash", {{{{0.2f, 0.2f}, {0.8f, 0.8f}}, false}}},
      {"cross", {{{{0.2f, 0.2f}, {0.8f, 0.8f}}, false}, {{{0.2f, 0.8f}, {0.8f, 0.2f}}, false}}},
  });
  const std::vector<Vec2> slash{{0.2f, 0.2f}, {0.8f, 0.8f}}, other{{0.8f, 0.2f}, {0.2f, 0.8f}};
  const std::vector<Vec2> stray{{0.1f, 0.95f}, {0.3f, 0.9f}, {0.2f, 0.6f}};
  struct Case {
    const char* name;
    std::vector<std::vector<Vec2>> strokes;
    const char* expected;
  };
  const Case cases[] = {
      {"the slash alone, after the wait", {slash}, "slash"},
      {"the cross, slash first", {slash, other}, "cross"},
      {"the cross, other line first", {other, slash}, "cross"},
      {"the slash and then a stray stroke", {slash, stray}, "slash"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frames(60);
    reports.clear();
    for (size_t i = 0; i < c.strokes.size(); ++i) {
      Stroke(c.strokes[i]);
      if (i + 1 < c.strokes.size()) {
        EXPECT_TRUE(reports.empty()) << "reported after stroke " << i;
      }
    }
    Frames(40);  // past the wait
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].id, c.expected);
  }
}

TEST_F(DrawDetectorTest, WorldRectServesWithoutRectTransform) {
  GameObject* bare = GameObject::Create("Bare");
  auto* d = bare->AddComponent<DrawDetector>();  // no recognizer set: the shared one
  // Given as the lower corner and the size: (-100, 0) and 400 by 400. That is the same area as the
  // fixture's detector, which sees this stroke too, so the test looks only at its own ids.
  d->worldRect = {World({0, 0}).x, World({0, 0}).y, SIZE, SIZE};
  std::vector<std::string> ids;
  d->OnRecognition.Add([&](const GestureResult& r) { ids.push_back(r.id); });
  Stroke({{0.1f, 0.5f}, {0.9f, 0.5f}});
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(ids[0], "line");
}

TEST_F(DrawDetectorTest, TracedPatternsDrawnThroughTheInputAreRecognised) {
  // What autoplay and the level checker do: trace each line, map it to the screen, draw it.
  recognizer->SetPatterns({
      {"line", {{{{0.1f, 0.5f}, {0.9f, 0.5f}}, false}}},
      {"box", {{{{0.6f, 0.6f}, {0.9f, 0.6f}, {0.9f, 0.9f}, {0.6f, 0.9f}}, true}}},
      {"cross", {{{{0.2f, 0.2f}, {0.4f, 0.4f}}, false}, {{{0.2f, 0.4f}, {0.4f, 0.2f}}, false}}},
  });
  for (const GesturePattern& p : recognizer->Patterns()) {
    SCOPED_TRACE(p.id);
    // Each pattern must produce exactly one report, so those of the previous pattern are removed
    // first.
    reports.clear();
    for (const GestureLine& line : p.lines) {
      // The cross has two lines, so this loop draws two strokes before the count is checked. A
      // report after the first one would make it fail.
      const std::vector<Vec2> pts = TraceLine(line, 24);
      ASSERT_EQ(pts.size(), 24u);
      // The comparison is exact: the trace has to finish on the end point itself, or back on the
      // starting point for a closed line.
      EXPECT_EQ(pts.back(), line.closed ? line.points.front() : line.points.back());
      // Uses the detector's own ToWorld() instead of the fixture's World(), so that its mapping is
      // tested along with the recognition.
      auto screen = [&](Vec2 u) { return Camera::Main().WorldToScreenPoint(Vec3(detector->ToWorld(u))); };
      Input::Queue({PointerEventType::Down, PointerEvent::MOUSE_ID, screen(pts.front())});
      Frames(1);
      for (size_t i = 1; i < pts.size(); ++i) {
        Input::Queue({PointerEventType::Move, PointerEvent::MOUSE_ID, screen(pts[i])});
        Frames(1);
      }
      Input::Queue({PointerEventType::Up, PointerEvent::MOUSE_ID, screen(pts.back())});
      Frames(1);
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].id, p.id);
    // The stroke follows the pattern without any deviation, so the bar is far higher than mere
    // acceptance.
    EXPECT_GT(reports[0].score, 0.95f);
  }
}

TEST_F(DrawDetectorTest, HandlerMayDisableTheDetector) {
  // The level disables its detectors from inside the recognition event.
  detector->OnRecognition.Add([this](const GestureResult&) { detector->SetEnabled(false); });
  // The fixture's handler was added first and records this result, then the second handler
  // disables the detector. The next stroke must leave the count at 1.
  Stroke({{0.1f, 0.5f}, {0.9f, 0.5f}});
  Stroke({{0.1f, 0.5f}, {0.9f, 0.5f}});
  EXPECT_EQ(reports.size(), 1u);
}

// The pencil event: true once at each stroke start, false every frame without a press.
class LineDrawerTest : public DrawDetectorTest {
 protected:
  void SetUp() override {
    DrawDetectorTest::SetUp();
    token = GestureLineDrawer::OnPencilState.Add([this](bool on) { events += on ? 'T' : 'F'; });
  }
  void TearDown() override {
    GestureLineDrawer::OnPencilState.Remove(token);
    DrawDetectorTest::TearDown();
  }
  GestureLineDrawer* drawer = nullptr;
  Connection token;
  std::string events;
};

TEST_F(LineDrawerTest, PencilEventsAndPointsFollowTheStroke) {
  drawer = GameObject::Create("Level")->AddComponent<GestureLineDrawer>();
  Frames(1);
  Pointer(PointerEventType::Down, {0.1f, 0.5f});
  Frames(1);
  Pointer(PointerEventType::Move, {0.5f, 0.5f});
  Frames(1);
  Frames(1);  // held still: no new point
  ASSERT_EQ(drawer->Points().size(), 2u);
  // The drawer keeps world positions, unlike the detector's unit-space stroke. The centre of the
  // rectangle is expected at (100, 200).
  EXPECT_NEAR(drawer->Points()[1].x, World({0.5f, 0.5f}).x, 1e-3);
  EXPECT_NEAR(drawer->Points()[1].y, World({0.5f, 0.5f}).y, 1e-3);
  Pointer(PointerEventType::Up, {0.5f, 0.5f});
  Frames(2);
  // The idle first frame gives F and the press gives T. The move and the held frame give nothing,
  // and the two frames from the release onwards give F each.
  EXPECT_EQ(events, "FTFF");
  EXPECT_TRUE(drawer->Points().empty());
  EXPECT_FALSE(drawer->Drawing());
}

TEST_F(LineDrawerTest, StopDrawingEndsTheStrokeWhilePressed) {
  bool won = false;
  // Bound the way the game does it: when the drawer starts.
  const Connection hook = GestureLineDrawer::OnDrawerStart.Add([&](GestureLineDrawer& d) { d.stopDrawing = [&] { return won; }; });
  drawer = GameObject::Create("Level2")->AddComponent<GestureLineDrawer>();
  Frames(1);
  GestureLineDrawer::OnDrawerStart.Remove(hook);
  events.clear();
  ASSERT_TRUE(drawer->stopDrawing);
  Pointer(PointerEventType::Down, {0.1f, 0.5f});
  Frames(1);
  Pointer(PointerEventType::Move, {0.5f, 0.5f});
  won = true;
  Frames(2);
  EXPECT_EQ(events, "TFF");
  EXPECT_FALSE(drawer->Drawing());
  EXPECT_TRUE(drawer->Points().empty());
}

}  // namespace
}  // namespace df
