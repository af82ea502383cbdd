// The SDL executor's frames, drawn region by region over its base layer, against an independent
// reference (ReferenceRaster.h) that draws the same list from scratch pixel by pixel: through a
// level and a stroke, popups opening and closing, the level list scrolling, a language change
// and a lost device. A popup over the game shows the game dimmed, not hidden.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "e2e/GameRun.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/sdl/SdlBackend.h"
#include "gameplay/BaseLevel.h"
#include "gameplay/GameController.h"
#include "gameplay/GestureTrigger.h"
#include "gameplay/LevelStrokes.h"
#include "localisation/LocaleService.h"
#include "render/ReferenceRaster.h"

namespace df {
namespace {

// Colour difference (0..255) allowed per pixel: rounding, and sampling at a picture's edges.
constexpr int TOLERANCE = 40;
// Pixels allowed beyond it in a frame (edges a pixel off are not counted at all).
constexpr int STRAY_PIXELS = 200;  // thin corners of tumbling confetti

class Oracle : public test::GameRun {
 protected:
  void Open(int level) {
    MakeFolder("df_oracle_");
    Options o = GameOptions();
    o.level = level;
    Boot(o);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(StepUntil(Ready, 300));
  }
  static bool Ready() {
    auto* c = GameController::instance;
    return c && c->currentLevel && !c->currentLevel->complete && !c->currentLevel->GestureTriggers().empty();
  }
  static PixelImage Reference(const DrawList& list, Color background) {
    const SdlBackend::Placement p = SdlBackend::CanvasPlacement();
    test::ReferenceRaster ref(SdlBackend::HEADLESS_WIDTH, SdlBackend::HEADLESS_HEIGHT, p.x, p.y, p.w, p.h, background);
    ref.Draw(list, p.view);
    return ref.Image();
  }
  // The frame on screen against the reference drawing of its list.
  void Check(const std::string& when) {
    SdlBackend& b = _app.Backend();
    const PixelImage got = b.Capture(), want = Reference(b.LastList(), b.background);
    const test::PixelDiff d = test::Compare(got, want, TOLERANCE);
    ++_checked;
    if (d.over > STRAY_PIXELS || d.over < 0) {
      ADD_FAILURE() << when << ", frame " << Time::frameCount << ": " << d.Describe();
      // DF_ORACLE_DUMP=folder keeps both pictures of a failing frame.
      if (const char* dir = std::getenv("DF_ORACLE_DUMP")) {
        const std::string stem = std::string(dir) + "/" + std::to_string(Time::frameCount);
        std::string error;
        got.WritePng(stem + "-screen.png", &error);
        want.WritePng(stem + "-reference.png", &error);
      }
      ++_failed;
    }
  }
  // `n` frames, each checked (every `every`-th, to keep the test quick).
  void Run(int n, const std::string& when, int every = 3) {
    for (int i = 0; i < n && _failed < 3; ++i) {
      _app.Step();
      if (i % every == every - 1 || i == n - 1) Check(when);
    }
  }
  int _checked = 0;
  int _failed = 0;
};

TEST_F(Oracle, ALevelAStrokeAndTheWin) {
  ASSERT_NO_FATAL_FAILURE(Open(1));
  Run(20, "the tutorial hand over the still level");
  Ref<BaseLevel> level = GameController::instance->currentLevel;
  for (const auto& t : level->GestureTriggers()) {
    ASSERT_TRUE(StepUntil([&] { return t && t->gameObject()->activeInHierarchy() && t->Detector(); }, 100));
    int frame = 0;
    FeedStrokeFrames(PatternStrokeFrames(*t->HintPattern(), t->Detector()->DetectionRect(), Camera::Main()), [&] {
      _app.Step();
      if (++frame % 2 == 0) Check("the roof being drawn");
    });
  }
  EXPECT_TRUE(StepUntil([&] { return level && level->complete; }, 60));
  Run(90, "the win and its confetti");
}

TEST_F(Oracle, PopupsOpenAndCloseOverTheGameAndDimIt) {
  ASSERT_NO_FATAL_FAILURE(Open(4));
  Run(10, "the level");
  SdlBackend& b = _app.Backend();
  // A pixel of the picture away from the popup's own panel: the level's ground, say.
  const PixelImage before = b.Capture();
  Click("ButtonHintVideo");
  Run(40, "the popup coming in");
  ASSERT_TRUE(GameObject::Find("ButtonClose") && GameObject::Find("ButtonClose")->activeInHierarchy()) << "no popup";
  const PixelImage with = b.Capture();
  // The dimming panel is translucent: what was dark stays darker than what was light, and
  // nothing keeps its own colour. Compared over a row across the screen's lower part.
  int dimmed = 0, kept = 0, samples = 0;
  float spreadBefore = 0, spreadWith = 0;
  for (int x = 20; x < before.width - 20; x += 20) {
    const int y = before.height - 120;
    const Color a = before.ColorAt(x, y), c = with.ColorAt(x, y);
    const float la = a.r + a.g + a.b, lc = c.r + c.g + c.b;
    ++samples;
    if (lc < la - 0.05f) ++dimmed;
    if (std::abs(lc - la) < 0.01f) ++kept;
    spreadBefore = std::max(spreadBefore, la);
    spreadWith = std::max(spreadWith, lc);
  }
  EXPECT_GT(dimmed, samples * 3 / 4) << "the game behind the popup is not dimmed";
  EXPECT_LT(kept, samples / 8);
  // Not hidden either: the panel lets the game's light and dark through.
  float lowWith = 3, highWith = 0;
  for (int y = 300; y < with.height - 300; y += 16)
    for (int x = 20; x < with.width - 20; x += 16) {
      const Color c = with.ColorAt(x, y);
      lowWith = std::min(lowWith, c.r + c.g + c.b);
      highWith = std::max(highWith, c.r + c.g + c.b);
    }
  EXPECT_GT(highWith - lowWith, 0.5f) << "the popup's panel hides the game instead of dimming it";
  Click("ButtonClose");
  Run(40, "the popup going");
  Click("ButtonHint");
  Run(40, "a hint paid with a key");
}

TEST_F(Oracle, TheLevelListScrolls) {
  ASSERT_NO_FATAL_FAILURE(Open(1));
  Click("ButtonLevels");
  Run(20, "the level list opening");
  // A finger pulls the list up and lets go: the list glides and stops.
  std::vector<std::vector<PointerEvent>> drag = {{{PointerEventType::Down, PointerEvent::MOUSE_ID, {540, 1500}}}};
  for (int i = 1; i <= 12; ++i) drag.push_back({{PointerEventType::Move, PointerEvent::MOUSE_ID, {540, 1500.f - 60.f * i}}});
  drag.push_back({{PointerEventType::Up, PointerEvent::MOUSE_ID, {540, 780}}});
  int frame = 0;
  FeedStrokeFrames(drag, [&] {
    _app.Step();
    if (++frame % 2 == 0) Check("the level list dragged");
  });
  Run(60, "the level list gliding");
}

TEST_F(Oracle, ALanguageChangeAndALostDevice) {
  ASSERT_NO_FATAL_FAILURE(Open(4));
  Run(6, "the level");
  LocaleService::Instance().SetLanguage("English");
  Run(12, "after the language change", 2);
  _app.Backend().LoseDevice();
  Run(6, "after a lost device", 1);
  LocaleService::Instance().SetLanguage("ChineseSimplified");
  Run(12, "after changing back", 2);
}

}  // namespace
}  // namespace df
