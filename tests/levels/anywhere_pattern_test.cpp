// A level whose pattern is matched anywhere: the player's shape counts wherever and however large
// it is drawn in the trigger's area, played through the real input path (pointer -> detector ->
// recognizer -> trigger); without the option only the shape in its place counts.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/assets/Assets.h"
#include "engine/assets/Prefab.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/gesture/DrawDetector.h"
#include "engine/gesture/GestureRecognizer.h"
#include "engine/gesture/HumanStroke.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "gameplay/BaseLevel.h"
#include "gameplay/GestureTrigger.h"
#include "gameplay/LevelStrokes.h"

namespace df {
namespace {

// Eight points of a ring in the 0 to 1 coordinates of a trigger's area. It is kept as JSON text so
// that the level and the drawn stroke come from the same numbers.
const char* RING = R"([[0.5, 0.85], [0.25, 0.75], [0.15, 0.5], [0.25, 0.25], [0.5, 0.15], [0.75, 0.25], [0.85, 0.5], [0.75, 0.75]])";

// Builds a level with one 600 x 600 trigger for the ring. When `anywhere` is false the key is left
// out altogether, so that case also covers the default.
std::string LevelJson(bool anywhere) {
  return std::string(R"({ "name": "Level0001", "components": [ { "type": "RectTransform", "sizeDelta": [900, 900] },
      { "type": "BaseLevel", "completeType": "All", "gesturePatterns": [
        { "id": "ring", )") + (anywhere ? R"("anywhere": true, )" : "") + R"("lines": [ { "points": )" + RING +
         R"(, "closed": true } ] } ] } ],
    "children": [ { "name": "RingTrigger", "components": [ { "type": "RectTransform", "sizeDelta": [600, 600] },
        { "type": "GestureTrigger", "idGesture": "ring" }, { "type": "DrawDetector" } ] } ] })";
}

// Starts from one closed line without points and fills it from the JSON text.
GesturePattern Ring() {
  GesturePattern p{"ring", {{{}, true}}};
  for (const auto& v : nlohmann::json::parse(RING)) p.lines[0].points.push_back({v[0].get<float>(), v[1].get<float>()});
  return p;
}
// Spans 0.15 to 0.85 on both axes just as the ring does, so only the shape sets the two apart, not
// size or place.
GesturePattern Square() { return {"square", {{{{0.15f, 0.15f}, {0.85f, 0.15f}, {0.85f, 0.85f}, {0.15f, 0.85f}}, true}}}; }

// Draws `drawn` on the level's one trigger and says whether the trigger completed.
bool Completes(bool anywhere, const GesturePattern& drawn) {
  Engine::Reset();
  Input::Install();
  Input::Reset();
  // Takes away any drawing rule set earlier, since a rule that forbids drawing would keep the
  // stroke from counting.
  DrawDetector::SetCanDraw(nullptr);
  GameObject::Create("GestureRecognizer")->AddComponent<GestureRecognizer>();
  GameObject* root = Instantiate(Prefab("Levels/Level0001", nlohmann::json::parse(LevelJson(anywhere))));
  // Lets the new objects start before the first press arrives.
  for (int i = 0; i < 2; ++i) Engine::Frame(1.f / 60);
  GestureTrigger* trigger = root->GetComponentInChildren<GestureTrigger>();
  // The ASSERT macros need a function that returns void, so the null case is reported here and
  // left by hand on the next line.
  EXPECT_NE(trigger, nullptr);
  if (!trigger) return false;
  // The stroke is laid out in the detector's own rectangle, so pattern coordinates mean the same
  // place in the drawing as in the level.
  FeedStrokeFrames(PatternStrokeFrames(drawn, trigger->Detector()->DetectionRect(), Camera::Main()),
                   [] { Engine::Frame(1.f / 60); });
  // Gives the recogniser a sixth of a second after the last pointer event to settle the drawing.
  for (int i = 0; i < 10; ++i) Engine::Frame(1.f / 60);
  // Read before the reset, because the trigger belongs to the objects of this engine run.
  const bool done = trigger->Complete();
  Engine::Reset();
  Input::Reset();
  return done;
}

TEST(AnywherePattern, MatchesTheShapeWhereverAndHoweverLargeItIsDrawn) {
  struct Case {
    const char* name;
    bool anywhere;
    GesturePattern drawn;
    bool completes;
  };
  // The second and third cases draw the very same stroke, so only the option can change the
  // outcome. The last one shows that the option frees place and size but not the shape.
  const Case cases[] = {
      {"in place", false, Ring(), true},
      {"small in a corner, in place only", false, PlacedLike(Ring(), {0.2f, 0.2f}, 0.25f), false},
      {"small in a corner, anywhere", true, PlacedLike(Ring(), {0.2f, 0.2f}, 0.25f), true},
      {"large and off centre, anywhere", true, PlacedLike(Ring(), {0.55f, 0.45f}, 0.85f), true},
      {"a square in the corner, anywhere", true, PlacedLike(Square(), {0.2f, 0.2f}, 0.25f), false},
  };
  for (const Case& c : cases) EXPECT_EQ(Completes(c.anywhere, c.drawn), c.completes) << c.name;
}

}  // namespace
}  // namespace df
