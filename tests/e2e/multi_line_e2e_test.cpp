// Two-line shapes in the real game, headless, through pointer input: the first line stays on
// screen, faded, while the shape waits for its second; a player who looks at the picture for
// three seconds between the lines still wins; a wait that runs out fades the line away first,
// then counts the mistake.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "engine/gesture/GestureLineDrawer.h"
#include "engine/gesture/GestureRecognizer.h"

namespace df {
namespace {

class MultiLine : public test::GameRun, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    MakeFolder("df_multiline_");
    Options o = GameOptions();
    o.level = GetParam();
    BootToLevel(o);
    if (HasFatalFailure()) return;
    level = GameController::instance->currentLevel;
    ASSERT_TRUE(level);
    drawer = level->gameObject()->GetComponent<GestureLineDrawer>();
    ASSERT_TRUE(drawer);
    for (auto& t : level->GestureTriggers())
      if (t->HintPattern() && t->HintPattern()->lines.size() == 2) trigger = t.Get();
    ASSERT_TRUE(trigger) << "level " << GetParam() << " has a two-line shape";
  }
  /// The shape's strokes with `pause` seconds between its two lines.
  std::vector<std::vector<PointerEvent>> Strokes(double pause) const {
    return PatternStrokeFrames(*trigger->HintPattern(), trigger->Detector()->DetectionRect(), Camera::Main(), 24,
                               static_cast<int>(pause * 60));
  }
  static size_t FirstLineEnd(const std::vector<std::vector<PointerEvent>>& frames) {
    for (size_t i = 0; i < frames.size(); ++i)
      for (const auto& e : frames[i])
        if (e.type == PointerEventType::Up) return i;
    return frames.size();
  }
  static double Timeout() { return GestureRecognizer::instance->multiStrokeTimeout; }

  Ref<BaseLevel> level;
  GestureLineDrawer* drawer = nullptr;
  GestureTrigger* trigger = nullptr;
};

TEST_P(MultiLine, TheFirstLineStaysFadedAndALookAtThePictureInBetweenStillWins) {
  const double pause = 3.0;
  auto frames = Strokes(pause);
  const size_t up = FirstLineEnd(frames);
  // The first line and a second of the pause.
  const std::vector<std::vector<PointerEvent>> first(frames.begin(), frames.begin() + static_cast<long>(up) + 60);
  Play(first);
  EXPECT_FALSE(trigger->Complete());
  EXPECT_TRUE(trigger->Detector()->Waiting());
  EXPECT_EQ(drawer->PendingLinesDrawn(), 1u) << "the first line stays on screen";
  EXPECT_FLOAT_EQ(drawer->PendingAlphaDrawn(), GestureLineDrawer::PENDING_ALPHA) << "faded";
  EXPECT_EQ(GameController::instance->errorCount, 0);

  // The rest of the pause, then the second line.
  const std::vector<std::vector<PointerEvent>> rest(frames.begin() + static_cast<long>(up) + 60, frames.end());
  Play(rest);
  Steps(3);
  EXPECT_TRUE(trigger->Complete()) << "both lines after a " << pause << " s look count as one shape";
  EXPECT_EQ(GameController::instance->errorCount, 0);
  EXPECT_EQ(drawer->PendingLinesDrawn(), 0u) << "the shape's picture replaces its lines";
}

TEST_P(MultiLine, AWaitThatRunsOutFadesTheLineAwayThenCountsTheMistake) {
  auto frames = Strokes(0);
  frames.resize(FirstLineEnd(frames) + 1);
  Play(frames);
  const auto waitFrames = static_cast<int>(Timeout() * 60);
  Steps(waitFrames - static_cast<int>(GestureLineDrawer::FADE_SECONDS * 60 / 2) - 10);
  const float fading = drawer->PendingAlphaDrawn();
  EXPECT_GT(fading, 0.f);
  EXPECT_LT(fading, GestureLineDrawer::PENDING_ALPHA) << "the wait's end shows";
  EXPECT_EQ(GameController::instance->errorCount, 0) << "still waiting";
  ASSERT_TRUE(StepUntil([&] { return !trigger->Detector()->Waiting(); }, 120));
  Steps(2);
  EXPECT_EQ(drawer->PendingLinesDrawn(), 0u);
  EXPECT_EQ(GameController::instance->errorCount, 1) << "a shape left half drawn is a mistake";
  EXPECT_FALSE(trigger->Complete());
}

INSTANTIATE_TEST_SUITE_P(Levels, MultiLine, ::testing::Values(4, 18),
                         [](const auto& p) { return "Level" + std::to_string(p.param); });

}  // namespace
}  // namespace df
