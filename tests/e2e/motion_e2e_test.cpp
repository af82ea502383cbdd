// Motion in the real game, read from the screen's pixels: a button held down looks different
// from the same button released (and comes back exactly), a popup's panel grows into place over
// its first frames and its look fades away after it closed, though it is open and closed at once;
// with motion switched off all of them simply show their end pose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "e2e/GameRun.h"
#include "engine/anim/Motion.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "gameplay/GameController.h"
#include "ui/game/GameWindow.h"

namespace df {
namespace {

// Pixels of `a` and `b` inside a window rectangle that differ by more than a rounding step.
int DifferingPixels(const PixelImage& a, const PixelImage& b, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const Color p = a.ColorAt(x, y), q = b.ColorAt(x, y);
      if (std::fabs(p.r - q.r) + std::fabs(p.g - q.g) + std::fabs(p.b - q.b) > 0.06f) ++n;
    }
  return n;
}

// The first pixel along row y, up to the middle, clearly darker than the screen's left edge (the
// shroud over the background): a panel's outline, even half faded in; -1: none.
int FirstOutlineFromLeft(const PixelImage& img, int y) {
  auto luma = [&](int x) {
    const Color c = img.ColorAt(x, y);
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
  };
  const float ground = luma(2);
  for (int x = 3; x < img.width / 2; ++x)
    if (luma(x) < ground - 0.2f) return x;
  return -1;
}

class Motion : public test::GameRun {
 protected:
  void SetUp() override {
    MakeFolder("df_motion_");
    BootToLevel(GameOptions());
  }
  void TearDown() override {
    df::Motion::SetEnabled(true);
    GameRun::TearDown();
  }
  /// The object's rectangle in window pixels, as laid out at rest.
  void WindowRect(GameObject* g, int* x0, int* y0, int* x1, int* y1) {
    const Rect r = g->GetComponent<RectTransform>()->WorldRect();
    const Vec2 a = Camera::Main().WorldToScreenPoint({r.x, r.y + r.height, 0});
    const Vec2 b = Camera::Main().WorldToScreenPoint({r.x + r.width, r.y, 0});
    *x0 = static_cast<int>(a.x), *y0 = static_cast<int>(a.y), *x1 = static_cast<int>(b.x), *y1 = static_cast<int>(b.y);
  }
  void Pointer(const char* type, Vec2 at) {
    Script(nlohmann::json::array({{{"frame", Time::frameCount + 1}, {"type", type}, {"x", at.x}, {"y", at.y}}}), 10);
  }
};

TEST_F(Motion, AHeldButtonGivesAndSpringsBackUnlessMotionIsOff) {
  GameObject* button = GameObject::Find("ButtonReset");
  ASSERT_TRUE(button);
  int x0, y0, x1, y1;
  WindowRect(button, &x0, &y0, &x1, &y1);
  const Vec2 centre{(x0 + x1) / 2.f, (y0 + y1) / 2.f};
  const int area = (x1 - x0) * (y1 - y0);
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "motion on" : "motion off");
    df::Motion::SetEnabled(on);
    Steps(2);
    const PixelImage released = _app.Capture();
    Pointer("down", centre);
    Steps(8);
    const PixelImage held = _app.Capture();
    const Vec3 heldScale = button->localScale;
    // Let go off the button: no click (no level restart), only the spring back.
    Pointer("up", {centre.x, centre.y + 400});
    Steps(40);
    const PixelImage after = _app.Capture();
    const int changed = DifferingPixels(released, held, x0, y0, x1, y1);
    if (on) {
      EXPECT_GT(changed, area / 4) << "held down, the button is smaller and darker";
      EXPECT_NEAR(heldScale.x, df::Motion::PRESS_SCALE, 0.01f);
    } else {
      // The pencil's sparks may fall across it; the button itself stays as it is.
      EXPECT_LT(changed, area / 20) << "without motion a press leaves the button as it is";
    }
    EXPECT_EQ(DifferingPixels(released, after, x0, y0, x1, y1), 0) << "released, it is back exactly";
    EXPECT_FLOAT_EQ(button->localScale.x, 1.f);
  }
}

TEST_F(Motion, APopupGrowsIntoPlaceAndShrinksAwayButIsOpenAndClosedAtOnce) {
  GameObject* frame = GameObject::Find("Canvas")->FindChild("GameWindow/LevelListWidget/Frame");
  int x0, y0, x1, y1;
  WindowRect(frame, &x0, &y0, &x1, &y1);
  const int row = (y0 + y1) / 2;
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "motion on" : "motion off");
    df::Motion::SetEnabled(on);
    Click("ButtonLevels");
    // The click lands on the frame after the script's; the popup opens during it.
    std::vector<int> edges;
    for (int i = 0; i < 6; ++i) {
      edges.push_back(FirstOutlineFromLeft(_app.Capture(), row));
      Steps(2);
    }
    Steps(30);
    const int rest = FirstOutlineFromLeft(_app.Capture(), row);
    EXPECT_NEAR(rest, x0, 20) << "at rest the frame's outline is at the edge the layout gives it";
    if (on) {
      // Seen first well inside where it comes to rest, then growing out to it.
      ASSERT_GE(edges[0], 0) << "the panel shows from its first frame";
      EXPECT_GT(edges[0], rest + 40);
      EXPECT_GT(edges[0], edges[1]);
      EXPECT_GT(edges[1], edges[2]);
      EXPECT_LE(*std::min_element(edges.begin(), edges.end()), rest + 2) << "and reaches it";
    } else {
      EXPECT_NEAR(edges[1], rest, 1) << "without motion the popup is in place at once";
    }

    // Closed: gone from the game at once, its look fading for a few frames only with motion.
    Click("ButtonClose");
    EXPECT_FALSE(frame->activeInHierarchy());
    const PixelImage closing = _app.Capture();
    Steps(30);
    const PixelImage closed = _app.Capture();
    // The frame's title strip: above the level, whose tutorial hand keeps moving.
    const int stripBottom = y0 + 140, stripRight = x0 + (x1 - x0) * 2 / 3;
    const int left = DifferingPixels(closing, closed, x0, y0, stripRight, stripBottom);
    if (on) EXPECT_GT(left, (stripRight - x0) * (stripBottom - y0) / 4) << "its last look is still fading out";
    else EXPECT_EQ(left, 0) << "without motion nothing is left of it";
  }
}

TEST_F(Motion, ALevelLeavesAndArrivesWithoutWaitingAndLeavesNothingBehind) {
  auto* c = GameController::instance;
  GameObject* canvas = GameObject::Find("Canvas");
  auto* window = canvas->FindChild("GameWindow")->GetComponent<GameWindow>();
  DrawLevel();
  ASSERT_TRUE(StepUntil([&] { return window->NextLevelReady(); }, 400));
  Click("ButtonNextLevel");
  // The next level is there the frame after the click, while the old one's look still fades.
  EXPECT_EQ(c->CurrentLevelIndex(), 2);
  GameObject* ghost = nullptr;
  for (auto& ch : canvas->FindChild("GameWindow")->children())
    if (ch->name.find("(leaving)") != std::string::npos) ghost = ch.get();
  ASSERT_TRUE(ghost) << "the old level's look stays a moment";
  EXPECT_FALSE(ghost->GetComponentInChildren<Graphic>(true)) << "a look, not something to touch";
  Steps(30);
  for (auto& ch : canvas->FindChild("GameWindow")->children())
    EXPECT_EQ(ch->name.find("(leaving)"), std::string::npos) << "gone once faded: " << ch->name;
  EXPECT_FLOAT_EQ(window->levelContainer->localScale.x, 1.f) << "the new level has arrived at its own size";
}

}  // namespace
}  // namespace df
