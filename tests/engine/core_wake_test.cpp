// When the main loop may wait after a frame: whatever reads the clock, waits for the next frame
// or on a condition needs the next frame at once; a timed wait needs one at its time; a frame
// with none of these needs none. Work posted from another thread ends the wait.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/core/Wake.h"
#include "support/EngineFixture.h"

namespace df {
namespace {

// Does what its setup says once, in its first frame.
struct Actor : Component {
  std::function<void(Actor&)> onUpdate;
  void Update() override {
    if (onUpdate) onUpdate(*this);
    onUpdate = nullptr;
  }
};

class WakeRules : public test::EngineTest {};

struct Case {
  const char* name;
  std::function<void(Actor&)> act;
  double dueAfter;  // seconds of game time after the frame; NEVER: only input
};

TEST_F(WakeRules, NextFrameIsDueAsTheFrameAsked) {
  const double never = Wake::NEVER;
  const Case cases[] = {
      {"nothing", [](Actor&) {}, never},
      {"a read of the frame time", [](Actor&) { volatile float dt = Time::deltaTime; (void)dt; }, 0},
      {"a read of game time", [](Actor&) { volatile double t = Time::time; (void)t; }, 0},
      {"a peek at the clock", [](Actor&) { (void)Time::time.Peek(); }, never},
      {"a routine on the next frame", [](Actor& a) { a.StartRoutine([]() -> Routine { co_await NextFrame(); }()); }, 0},
      {"a routine waiting on a condition",
       [](Actor& a) { a.StartRoutine([]() -> Routine { co_await Until([] { return false; }); }()); }, 0},
      {"a routine waiting passively on a condition", [](Actor& a) {
         static auto unmet = [] { return false; };
         a.StartRoutine([]() -> Routine { co_await PassiveUntil(unmet); }());
       }, Wake::NEVER},
      {"a routine waiting 2 s", [](Actor& a) { a.StartRoutine([]() -> Routine { co_await Seconds(2); }()); }, 2},
      {"two timed routines: the first", [](Actor& a) {
         a.StartRoutine([]() -> Routine { co_await Seconds(5); }());
         a.StartRoutine([]() -> Routine { co_await Seconds(0.5); }());
       }, 0.5},
      {"Wake::At in 3 s", [](Actor&) { Wake::At(Time::time.Peek() + 3); }, 3},
      {"Wake::Soon", [](Actor&) { Wake::Soon(); }, 0},
  };
  for (const Case& c : cases) {
    World::Reset();
    Frames(1);
    auto* actor = GameObject::Create("actor")->AddComponent<Actor>();
    actor->onUpdate = c.act;
    Frames(1);
    const double now = Time::time.Peek();
    const double due = Wake::Next();
    if (c.dueAfter == never) EXPECT_EQ(due, never) << c.name;
    else EXPECT_NEAR(due - now, c.dueAfter, 1e-6) << c.name;
    // What one frame asked for is forgotten by the next, unless it still holds.
    Frames(1);
    if (c.dueAfter == 0 && std::string(c.name).find("routine") == std::string::npos) {
      EXPECT_EQ(Wake::Next(), never) << c.name << ", a frame later";
    }
  }
}

TEST_F(WakeRules, APostFromAnotherThreadEndsTheWaitAndReachesThePoster) {
  static int posted = 0;
  posted = 0;
  Wake::SetPoster([] { ++posted; });
  Frames(1);
  EXPECT_EQ(Wake::Next(), Wake::NEVER);
  std::thread([] { Wake::Post(); }).join();
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(Wake::Next(), Time::time.Peek()) << "posted work is handed over by the next frame";
  Frames(1);
  EXPECT_EQ(Wake::Next(), Wake::NEVER) << "that frame took it";
  Wake::SetPoster(nullptr);
}

}  // namespace
}  // namespace df
