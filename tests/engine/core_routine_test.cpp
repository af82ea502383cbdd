/*
 * Checks when routines, coroutines run by a host component, start, resume and stop. A test starts
 * one on a Host, steps the engine with Frames(n) and compares the frame numbers or words that the
 * body wrote into vectors owned by the test. Those vectors go in as reference parameters, so they
 * have to live as long as the routine can run. The number of entries tells how often a body was
 * resumed, and RoutineRunner::Count tells how many routines are left.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "support/EngineFixture.h"

namespace df {
namespace {

// Adds nothing to Component; it is there only to give routines an owner.
struct Host : Component {};

class Routines : public test::EngineTest {
 protected:
  Host* MakeHost(const char* name = "host") { return GameObject::Create(name)->AddComponent<Host>(); }
  std::vector<int64_t> frames;
};

// Leaves n + 1 entries if it runs to the end: one at the start and one after each of the n waits.
// Tests with a large n, such as 100, use it as a routine that does not finish by itself.
Routine MarkFrames(std::vector<int64_t>& out, int n) {
  for (int i = 0; i < n; ++i) {
    out.push_back(Time::frameCount);
    co_await NextFrame();
  }
  out.push_back(Time::frameCount);
}

TEST_F(Routines, RunsAtOnceThenOnceEachFrame) {
  Frames(1);  // frame 1 has begun and ended
  auto host = MakeHost();
  host->StartRoutine(MarkFrames(frames, 3));
  EXPECT_EQ(frames, (std::vector<int64_t>{1})) << "the body runs up to its first wait at once";
  Frames(3);
  EXPECT_EQ(frames, (std::vector<int64_t>{1, 2, 3, 4}));
  EXPECT_EQ(RoutineRunner::Count(host), 0);
}

// Start-up steps share a frame while its budget lasts; without a budget they take a frame each.
TEST_F(Routines, NextStepGoesOnWhileTheFrameHasTimeLeft) {
  struct Case {
    const char* name;
    // In seconds, unlike the sleeps: a 400 ms step overspends a budget of 0.3.
    double budget;
    std::vector<int> sleepMs;  // real time each step takes
    std::vector<int64_t> frames;  // the frame each step ran in
  };
  // In the last case the second step uses up the budget, yet it still counts for frame 2, since a
  // step is never cut short. The third waits for frame 3, where a fresh budget lets the fourth
  // follow at once.
  const std::vector<Case> cases = {
      {"no budget: a frame each", 0, {0, 0, 0}, {2, 3, 4}},
      {"time left: all in one frame", 5, {0, 0, 0}, {2, 2, 2}},
      {"budget spent: the rest waits", 0.3, {0, 400, 0, 0}, {2, 2, 3, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The frame counter runs on across the cases. If it stands at 7, the base is 6 and the first
    // step runs in frame 8, which is 2 after subtraction, as in each expected list.
    const int64_t base = Time::frameCount - 1;  // steps begin in the frame after this one
    SetStepBudget(c.budget);
    std::vector<int64_t> ran;
    auto host = MakeHost();
    // The case is held by reference across waits, which works because the table outlives the
    // routine.
    host->StartRoutine([](const Case& k, std::vector<int64_t>& out) -> Routine {
      co_await NextFrame();
      for (int ms : k.sleepMs) {
        out.push_back(Time::frameCount);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        co_await NextStep();
      }
    }(c, ran));
    // One frame for the opening wait and one for each step, which is enough even when every step
    // takes its own frame.
    Frames(static_cast<int>(c.sleepMs.size()) + 1);
    for (auto& f : ran) f -= base;
    EXPECT_EQ(ran, c.frames);
    GameObject::Destroy(host->gameObject());
    Frames(1);
  }
  // The budget is not part of the fixture object, so it is put back to zero for whatever runs
  // next.
  SetStepBudget(0);
}

TEST_F(Routines, ResumedAfterUpdateBeforeLateUpdate) {
  static std::vector<std::string> order;
  // The list is static so that the local component's methods can reach it, and would keep old
  // entries if the test were repeated.
  order.clear();
  struct Ordered : Component {
    void Update() override { order.push_back("Update"); }
    void LateUpdate() override { order.push_back("LateUpdate"); }
  };
  auto g = GameObject::Create("g");
  auto c = g->AddComponent<Ordered>();
  c->StartRoutine([]() -> Routine {
    co_await NextFrame();
    order.push_back("routine");
  }());
  Frames(1);
  EXPECT_EQ(order, (std::vector<std::string>{"Update", "routine", "LateUpdate"}));
}

TEST_F(Routines, WaitsForGameSeconds) {
  auto host = MakeHost();
  int64_t resumedAt = -1;
  host->StartRoutine([](int64_t& at) -> Routine {
    co_await Seconds(0.5);
    at = Time::frameCount;
  }(resumedAt));
  // 29 frames make 29/60, about 0.483 s, just short of the wait.
  Frames(29);
  EXPECT_EQ(resumedAt, -1);
  Frames(1);
  EXPECT_EQ(resumedAt, 30) << "30 frames of 1/60 s make half a second";
}

TEST_F(Routines, UntilAndWhileCheckOnLaterFramesOnly) {
  auto host = MakeHost();
  bool flag = true;
  std::vector<std::string> log;
  // The predicates refer to the test's own flag, so the change made between frames below is what
  // they see at their next check.
  host->StartRoutine([](bool& f, std::vector<std::string>& l) -> Routine {
    co_await Until([&f] { return f; });  // already true: still waits for the next frame
    l.push_back("until");
    co_await While([&f] { return f; });
    l.push_back("while");
  }(flag, log));
  EXPECT_TRUE(log.empty());
  Frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"until"}));
  // The flag is still true, so the second wait holds through all three frames.
  Frames(3);
  EXPECT_EQ(log.size(), 1u);
  flag = false;
  Frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"until", "while"}));
}

Routine Inner2() {
  co_await NextFrame();
  // Thrown after a wait, so the error appears while a frame is resuming the routine and not inside
  // StartRoutine.
  throw std::runtime_error("broken table");
}

Routine Inner(std::vector<std::string>& log) {
  log.push_back("inner start");
  co_await NextFrame();
  log.push_back("inner end");
}

TEST_F(Routines, AwaitingAnotherRoutineRunsItInline) {
  auto host = MakeHost();
  std::vector<std::string> log;
  host->StartRoutine([](std::vector<std::string>& l) -> Routine {
    l.push_back("outer start");
    // The inner body starts at once and runs to its own first wait; only then does StartRoutine
    // return to the test.
    co_await Inner(l);
    l.push_back("outer after inner");
    co_await NextFrame();
    l.push_back("outer end");
  }(log));
  EXPECT_EQ(log, (std::vector<std::string>{"outer start", "inner start"}));
  Frames(1);
  EXPECT_EQ(log.back(), "outer after inner") << "the outer routine continues in the frame the inner one ends";
  Frames(1);
  EXPECT_EQ(log.back(), "outer end");
}

TEST_F(Routines, RefusedOnInactiveObject) {
  auto host = MakeHost("sleeper");
  host->gameObject()->SetActive(false);
  LogCapture log;
  std::vector<int64_t> f;
  // The coroutine object is created before StartRoutine can refuse it. The list stays empty
  // because creating it does not run any of the body. A refused start gives the id 0.
  EXPECT_EQ(host->StartRoutine(MarkFrames(f, 2), "nap"), 0u);
  EXPECT_TRUE(f.empty()) << "the body never ran";
  EXPECT_TRUE(log.ContainsError("sleeper"));
  host->gameObject()->SetActive(true);
  Frames(3);
  EXPECT_TRUE(f.empty()) << "activation does not start it later";
}

TEST_F(Routines, StopWhenHostDeactivatedOrDestroyedButNotWhenDisabled) {
  auto a = MakeHost("a");
  auto b = MakeHost("b");
  auto c = MakeHost("c");
  std::vector<int64_t> fa, fb, fc;
  a->StartRoutine(MarkFrames(fa, 100));
  b->StartRoutine(MarkFrames(fb, 100));
  c->StartRoutine(MarkFrames(fc, 100));
  a->gameObject()->SetActive(false);
  GameObject::Destroy(b->gameObject());
  c->SetEnabled(false);
  Frames(3);
  // Only the entry made at the start: deactivation stops the routine at once, before any frame.
  EXPECT_EQ(fa.size(), 1u);
  EXPECT_EQ(fb.size(), 2u) << "destroyed at the end of frame 1, after its routine ran once more";
  // One entry at the start and one for each of the three frames.
  EXPECT_EQ(fc.size(), 4u) << "a disabled component keeps its routines";
  a->gameObject()->SetActive(true);
  Frames(1);
  EXPECT_EQ(fa.size(), 1u) << "reactivation does not resume a stopped routine";
}

// The test stores 1 in the shared value, so this wait never ends by itself and must be stopped
// from outside.
Routine WaitForShared(std::shared_ptr<int> p) {
  auto ready = [p] { return *p == 5; };
  co_await Until(ready);
}

TEST_F(Routines, StoppingAWaitReleasesWhatItsPredicateHeldOnce) {
  auto host = MakeHost();
  auto shared = std::make_shared<int>(1);
  host->StartRoutine(WaitForShared(shared), "wait");
  Frames(1);
  // The fourth owner is the test's own pointer.
  EXPECT_EQ(shared.use_count(), 4) << "the parameter, the named predicate and the wait's copy";
  host->StopRoutine("wait");
  // Checks both directions: a copy that was not released would leave the count above 1, and one
  // released twice would bring it below.
  EXPECT_EQ(shared.use_count(), 1);
  static_assert(!detail::SafeInlinePredicate<decltype([shared] { return true; })>,
                "an inline predicate capturing an owner is refused at compile time");
}

TEST_F(Routines, StopByNameStopsOnlyThatName) {
  auto host = MakeHost();
  std::vector<int64_t> f1, f2;
  host->StartRoutine(MarkFrames(f1, 10), "blink");
  host->StartRoutine(MarkFrames(f2, 10), "move");
  host->StopRoutine("blink");
  Frames(2);
  EXPECT_EQ(f1.size(), 1u);
  // The start and two frames; stopping the other name on the same host did not touch it.
  EXPECT_EQ(f2.size(), 3u);
}

TEST_F(Routines, RoutineMayDeactivateItsOwnHost) {
  auto host = MakeHost();
  std::vector<std::string> log;
  host->StartRoutine([](Host* h, std::vector<std::string>& l) -> Routine {
    co_await NextFrame();
    h->gameObject()->SetActive(false);
    l.push_back("after deactivate");  // runs on to the next wait, like any code after a call
    co_await NextFrame();
    l.push_back("never");
  }(host, log));
  Frames(3);
  EXPECT_EQ(log, (std::vector<std::string>{"after deactivate"}));
  // Counted over all hosts: the routine is gone for good and not merely paused.
  EXPECT_EQ(RoutineRunner::Count(), 0);
}

TEST_F(Routines, ExceptionIsLoggedAndEndsTheRoutine) {
  auto host = MakeHost();
  LogCapture log;
  // The first frame passes the outer wait and enters Inner2, the second passes Inner2's wait and
  // throws. The exception travels through the awaiting routine, so two frames are needed.
  host->StartRoutine([]() -> Routine {
    co_await NextFrame();
    co_await Inner2();
  }(), "boom");
  Frames(2);
  EXPECT_TRUE(log.ContainsError("broken table"));
  EXPECT_EQ(RoutineRunner::Count(), 0);
}

TEST_F(Routines, PredicateThatThrowsEndsOnlyItsRoutine) {
  auto host = MakeHost();
  std::vector<int64_t> other;
  host->StartRoutine(MarkFrames(other, 5), "other");
  bool reached = false;
  host->StartRoutine([](bool& r) -> Routine {
    auto broken = []() -> bool { throw std::runtime_error("no such level"); };
    co_await Until(broken);
    r = true;
  }(reached), "probe");
  // Capturing can start this late because the predicate is not checked before the next frame.
  LogCapture log;
  // The error must end at the routine; if it escaped, it would cut off the frame and the other
  // routine with it.
  EXPECT_NO_THROW(Frames(2));
  EXPECT_TRUE(log.ContainsError("Routine 'probe' ended with an error: no such level"));
  EXPECT_FALSE(reached);
  EXPECT_EQ(RoutineRunner::Count(host), 1) << "the other routine goes on";
  EXPECT_EQ(other.size(), 3u);
}

TEST_F(Routines, StoppingARoutineWhoseCleanupDestroysAnotherHost) {
  // A routine's locals are destroyed when it is stopped; one of them tears down another host
  // that has routines of its own, while the runner is still freeing the first.
  struct DestroyOnExit {
    GameObject* target;
    // Runs in the middle of StopRoutine, so the runner loses two more routines while it is still
    // removing the first.
    ~DestroyOnExit() { GameObject::DestroyImmediate(target); }
  };
  auto owner = MakeHost("owner");
  auto other = MakeHost("other");
  std::vector<int64_t> f1, f2, f3;
  other->StartRoutine(MarkFrames(f1, 100));
  other->StartRoutine(MarkFrames(f2, 100));
  owner->StartRoutine([](GameObject* t) -> Routine {
    // Lives in the suspended coroutine. The loop below has no end, so the destructor runs only
    // when the routine is stopped.
    DestroyOnExit guard{t};
    while (true) co_await NextFrame();
  }(other->gameObject()), "guarded");
  owner->StartRoutine(MarkFrames(f3, 100), "after");
  Frames(1);
  owner->StopRoutine("guarded");
  // Of four routines the stopped one and the two on the destroyed host are gone.
  EXPECT_EQ(RoutineRunner::Count(), 1) << "only the owner's other routine is left";
  Frames(2);
  // The start and frame 1; the two frames after the stop add nothing.
  EXPECT_EQ(f1.size(), 2u);
  EXPECT_EQ(f3.size(), 4u);
}

TEST_F(Routines, PredicateThatStopsAnEarlierRoutineKeepsTheRestOfThePass) {
  auto host = MakeHost();
  std::vector<int64_t> before, after;
  host->StartRoutine(MarkFrames(before, 10), "before");
  // Its place in the starting order matters: it comes after the routine it stops and before two
  // others. Removing an earlier entry during the pass moves the later ones up, which is where a
  // skipped or repeated resume would show.
  host->StartRoutine([](Host* h) -> Routine {
    auto stopOther = [h] {
      h->StopRoutine("before");
      // Never true, so the predicate runs in each frame; from the second on there is no "before"
      // left to stop.
      return false;
    };
    co_await Until(stopOther);
  }(host), "stopper");
  std::vector<int64_t> last;
  host->StartRoutine(MarkFrames(after, 10), "after");
  host->StartRoutine(MarkFrames(last, 10), "last");
  Frames(2);
  EXPECT_EQ(before.size(), 2u) << "resumed once in frame 1, before the predicate stopped it";
  const std::vector<int64_t> everyFrame{0, 1, 2};
  EXPECT_EQ(after, everyFrame) << "the routines after the predicate run once each frame, none skipped";
  EXPECT_EQ(last, everyFrame) << "and none twice";
  // The stopper, still waiting, and the two after it.
  EXPECT_EQ(RoutineRunner::Count(host), 3);
}

TEST_F(Routines, LongLivedHostServesWhileAliveAndActiveElseTheCaller) {
  auto caller = MakeHost("level");
  EXPECT_EQ(Engine::LongLivedHost(caller), caller) << "none set";
  auto host = MakeHost("manager");
  Engine::SetLongLivedHost(host);
  EXPECT_EQ(Engine::LongLivedHost(caller), host);
  // The work outlives the caller's object.
  Engine::LongLivedHost(caller)->StartRoutine(MarkFrames(frames, 3));
  // The caller goes at the end of the next frame, but the routine belongs to the manager and makes
  // all 4 entries.
  GameObject::Destroy(caller->gameObject());
  Frames(3);
  EXPECT_EQ(frames.size(), 4u);

  auto other = MakeHost("other");
  host->gameObject()->SetActive(false);
  EXPECT_EQ(Engine::LongLivedHost(other), other) << "an inactive host cannot run routines";
  // Active again before it is destroyed, so the fallback checked below comes from the destruction
  // and not from the host being inactive.
  host->gameObject()->SetActive(true);
  GameObject::Destroy(host->gameObject());
  Frames(1);
  EXPECT_EQ(Engine::LongLivedHost(other), other) << "a destroyed host is forgotten";
}

}  // namespace
}  // namespace df
