/*
 * Drives components through activation, frames, reparenting, destruction and scene loads, and
 * checks which callbacks run and in what order. Probe components append "tag:Callback" to one
 * shared list, which the fixture empties before each test. A test makes a change, steps the engine
 * with Frames(n) and compares the whole list, so a missing, extra or misplaced call fails it.
 * Changes such as Destroy and LoadScene take effect only while a frame runs, which is why a Frames
 * call stands between them and their checks.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "support/EngineFixture.h"

namespace df {
namespace {

// Kept outside the components so that OnDisable and OnDestroy records can still be read after the
// component that wrote them has been freed.
std::vector<std::string> g_calls;

// Records every callback as "name:Callback".
class Probe : public Component {
 public:
  // The default shows up in the list when the object is active at AddComponent: Awake and OnEnable
  // run inside that call, before a caller can set another tag.
  std::string tag = "p";
  void Awake() override { g_calls.push_back(tag + ":Awake"); }
  void OnEnable() override { g_calls.push_back(tag + ":OnEnable"); }
  void Start() override { g_calls.push_back(tag + ":Start"); }
  void Update() override { g_calls.push_back(tag + ":Update"); }
  void LateUpdate() override { g_calls.push_back(tag + ":LateUpdate"); }
  void OnDisable() override { g_calls.push_back(tag + ":OnDisable"); }
  void OnDestroy() override { g_calls.push_back(tag + ":OnDestroy"); }
};

// On an inactive object no callback runs inside AddComponent, so there the given tag covers Awake
// and OnEnable as well.
Probe* AddProbe(GameObject* g, const std::string& tag) {
  auto p = g->AddComponent<Probe>();
  p->tag = tag;
  return p;
}

using Calls = std::vector<std::string>;

class Lifecycle : public test::EngineTest {
 protected:
  // The list is cleared after the base set-up, so anything recorded up to that point is dropped
  // too.
  void SetUp() override {
    EngineTest::SetUp();
    g_calls.clear();
  }
};

TEST_F(Lifecycle, ActiveObjectRunsAwakeEnableThenStartBeforeFirstUpdate) {
  auto g = GameObject::Create("a");
  // Tag is set after AddComponent, so the first two calls carry the default tag.
  AddProbe(g, "a");
  EXPECT_EQ(g_calls, (Calls{"p:Awake", "p:OnEnable"}));
  g_calls.clear();
  Frames(2);
  // Start appears once although two frames ran, directly before the first Update.
  EXPECT_EQ(g_calls, (Calls{"a:Start", "a:Update", "a:LateUpdate", "a:Update", "a:LateUpdate"}));
}

TEST_F(Lifecycle, InactiveObjectDefersAwakeUntilFirstActivation) {
  auto parent = GameObject::Create("parent");
  parent->SetActive(false);
  // The parent is already inactive here, so the child is never active in the hierarchy before
  // line-up with its parent, although its own flag is on.
  auto child = GameObject::Create("child", parent);
  AddProbe(child, "c");
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(child->activeInHierarchy());
  Frames(1);
  EXPECT_TRUE(g_calls.empty());
  parent->SetActive(true);
  EXPECT_EQ(g_calls, (Calls{"c:Awake", "c:OnEnable"}));
  g_calls.clear();
  // Off and on again with no frame in between: this shows that OnDisable and OnEnable follow each
  // switch at once, while Start stays owed.
  parent->SetActive(false);
  parent->SetActive(true);
  EXPECT_EQ(g_calls, (Calls{"c:OnDisable", "c:OnEnable"})) << "Awake runs only once";
  g_calls.clear();
  Frames(1);
  // Start was held back through both activations and comes in the first frame that finds the
  // component active.
  EXPECT_EQ(g_calls, (Calls{"c:Start", "c:Update", "c:LateUpdate"}));
}

TEST_F(Lifecycle, DisablingTheComponentSkipsUpdateButStartWaitsForEnable) {
  auto g = GameObject::Create("a");
  auto p = AddProbe(g, "a");
  p->SetEnabled(false);
  // Drops Awake, OnEnable and the OnDisable from switching off, so that only what the frame itself
  // calls is left to check.
  g_calls.clear();
  Frames(1);
  EXPECT_TRUE(g_calls.empty()) << "a disabled component neither starts nor updates";
  p->SetEnabled(true);
  Frames(1);
  EXPECT_EQ(g_calls, (Calls{"a:OnEnable", "a:Start", "a:Update", "a:LateUpdate"}));
}

// The engine stops calling an Update or LateUpdate a type leaves as it is; one of them kept
// (or inherited) still runs every frame, also after the component was off for a while.
class OnlyLate : public Component {
 public:
  void LateUpdate() override { g_calls.push_back("late"); }
};
class OnlyUpdate : public Component {
 public:
  void Update() override { g_calls.push_back("update"); }
};
// Declares only LateUpdate itself; its Update comes from the base class. A check that looked only
// at the type's own members would lose that inherited call.
class UpdateAndLate : public OnlyUpdate {
 public:
  void LateUpdate() override { g_calls.push_back("both:late"); }
};

TEST_F(Lifecycle, OnlyTheUpdatesATypeHasAreCalledEveryFrame) {
  auto g = GameObject::Create("a");
  g->AddComponent<OnlyLate>();
  auto only = g->AddComponent<OnlyUpdate>();
  g->AddComponent<UpdateAndLate>();
  // Every Update of a frame comes before the first LateUpdate, and within each group the
  // components go in the order they were added. The two "update" entries come from OnlyUpdate and
  // UpdateAndLate.
  const Calls frame{"update", "update", "late", "both:late"};
  Frames(3);
  Calls three;
  for (int i = 0; i < 3; ++i) three.insert(three.end(), frame.begin(), frame.end());
  EXPECT_EQ(g_calls, three);
  g_calls.clear();
  only->SetEnabled(false);
  Frames(1);
  // The remaining "update" is the inherited one of UpdateAndLate.
  EXPECT_EQ(g_calls, (Calls{"update", "late", "both:late"}));
  g_calls.clear();
  only->SetEnabled(true);
  Frames(1);
  // Both Update calls write the same word, so this proves that the re-enabled component runs
  // again, but not its place relative to the other one.
  EXPECT_EQ(g_calls, frame);
}

TEST_F(Lifecycle, ComponentCreatedDuringUpdateStartsNextFrame) {
  struct Spawner : Component {
    bool done = false;
    void Update() override {
      // Without this guard each later frame would add another Probe and the second list would hold
      // extra Awake and OnEnable entries.
      if (done) return;
      done = true;
      auto p = gameObject()->AddComponent<Probe>();
      p->tag = "late";
    }
  };
  auto g = GameObject::Create("a");
  g->AddComponent<Spawner>();
  Frames(1);
  // The new component wakes at once, inside the running Update, but even the LateUpdate of that
  // same frame passes it by. Its first three frame calls all come in the next frame.
  EXPECT_EQ(g_calls, (Calls{"p:Awake", "p:OnEnable"}));
  g_calls.clear();
  Frames(1);
  EXPECT_EQ(g_calls, (Calls{"late:Start", "late:Update", "late:LateUpdate"}));
}

TEST_F(Lifecycle, DestroyTakesEffectAtEndOfFrameAndRefsGoNull) {
  auto parent = GameObject::Create("parent");
  auto child = GameObject::Create("child", parent);
  AddProbe(parent, "P");
  AddProbe(child, "C");
  Frames(1);
  g_calls.clear();

  // The raw pointers dangle once the frame has ended, so the later checks go through Ref, which
  // turns null when its target is destroyed.
  Ref<GameObject> refParent = parent, refChild = child;
  Ref<Probe> refProbe = child->GetComponent<Probe>();
  GameObject::Destroy(child);
  GameObject::Destroy(parent);  // the child goes with it; no second teardown
  EXPECT_TRUE(refParent) << "still there until the end of the frame";
  EXPECT_TRUE(refChild);
  Frames(1);
  EXPECT_FALSE(refParent);
  EXPECT_FALSE(refChild);
  EXPECT_FALSE(refProbe);
  // Update and LateUpdate ran in the frame of the call; teardown once each, in call order.
  EXPECT_EQ(g_calls, (Calls{"P:Update", "C:Update", "P:LateUpdate", "C:LateUpdate", "C:OnDisable", "C:OnDestroy",
                            "P:OnDisable", "P:OnDestroy"}));
  EXPECT_EQ(Engine::ComponentCount(), 0u);
}

TEST_F(Lifecycle, NeverAwokenComponentGetsNoOnDestroy) {
  auto g = GameObject::Create("a");
  g->SetActive(false);
  AddProbe(g, "a");
  GameObject::Destroy(g);
  Frames(1);
  // Destruction mirrors Awake: a component that was never awoken has nothing to undo, so neither
  // OnDisable nor OnDestroy is called.
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(Lifecycle, DestroyingOneComponentKeepsTheObject) {
  auto g = GameObject::Create("a");
  auto p = AddProbe(g, "a");
  Ref<Probe> ref = p;
  GameObject::Destroy(p);
  // The lookup already fails before the frame ends, although the component is only removed from
  // the object at the end of it.
  EXPECT_EQ(g->GetComponent<Probe>(), nullptr) << "a component pending destruction is not found";
  Frames(1);
  EXPECT_FALSE(ref);
  EXPECT_EQ(g->components().size(), 0u);
  EXPECT_EQ(g_calls.back(), "a:OnDestroy");
}

TEST_F(Lifecycle, TeardownCallbacksLeaveNothingRunningOrRegistered) {
  // OnDestroy still sees its object active; what it starts or creates there must go with it.
  static bool resumed;
  // The flag is static because member functions of a local class cannot use the test's automatic
  // variables. It therefore keeps its value if the test is repeated in one process, hence the
  // reset.
  resumed = false;
  struct Stubborn : Component {
    void OnDestroy() override {
      StartRoutine([]() -> Routine {
        co_await NextFrame();
        resumed = true;
      }());
      // The new object becomes a child of the one being torn down, so it has to be destroyed along
      // with it even though it did not exist when the teardown began.
      GameObject::Create("late", gameObject())->AddComponent<Probe>();
    }
  };
  auto g = GameObject::Create("g");
  g->AddComponent<Stubborn>();
  GameObject::Destroy(g);
  // The teardown happens at the end of the first frame; the other two give a routine that wrongly
  // survived the chance to resume and set the flag.
  Frames(3);
  EXPECT_FALSE(resumed) << "a routine started in OnDestroy would run on a freed host";
  EXPECT_EQ(RoutineRunner::Count(), 0);
  EXPECT_EQ(Engine::ComponentCount(), 0u) << "a component made in OnDestroy would stay registered after it is freed";
}

TEST_F(Lifecycle, ReparentingAcrossActiveAndInactiveParents) {
  auto on = GameObject::Create("on");
  auto off = GameObject::Create("off");
  off->SetActive(false);
  auto kid = GameObject::Create("kid", off);
  auto p = AddProbe(kid, "k");
  EXPECT_TRUE(g_calls.empty());
  kid->SetParent(on);
  EXPECT_EQ(g_calls, (Calls{"k:Awake", "k:OnEnable"})) << "first activation through a new parent";
  g_calls.clear();
  std::vector<int64_t> ticks;
  // The vector is passed as a parameter instead of captured. The closure is a temporary that dies
  // at the end of this statement, and a coroutine lambda reads its captures through that closure,
  // so a capture would dangle on the first resume.
  p->StartRoutine([](std::vector<int64_t>& t) -> Routine {
    while (true) {
      co_await NextFrame();
      t.push_back(Time::frameCount);
    }
  }(ticks));
  kid->SetParent(off);
  EXPECT_EQ(g_calls, (Calls{"k:OnDisable"}));
  EXPECT_FALSE(kid->activeInHierarchy());
  EXPECT_TRUE(kid->activeSelf());
  EXPECT_EQ(RoutineRunner::Count(p), 0) << "moving under an inactive parent stops the routines";
  g_calls.clear();
  kid->SetParent(on, false);
  Frames(1);
  // Start comes only now because no frame ran while the component was active under its first
  // parent.
  EXPECT_EQ(g_calls, (Calls{"k:OnEnable", "k:Start", "k:Update", "k:LateUpdate"}));
  // The routine was stopped before its first resume, and becoming active again does not bring it
  // back.
  EXPECT_TRUE(ticks.empty());
}

TEST_F(Lifecycle, TreeOperations) {
  auto root = GameObject::Create("root");
  root->localPosition = {100, 50};
  root->localScale = {2, 2, 1};
  auto a = GameObject::Create("a", root);
  auto b = GameObject::Create("b", root);
  auto c = GameObject::Create("c", root);
  // The order is now b, c, a.
  a->SetAsLastSibling();
  EXPECT_EQ(root->Child(0), b);
  EXPECT_EQ(root->Child(2), a);
  EXPECT_EQ(a->SiblingIndex(), 2);

  c->localPosition = {10, 0};
  // The parent's scale applies to the local offset before its position is added: 100 + 2 * 10 =
  // 120 and 50 + 2 * 0 = 50.
  EXPECT_EQ(c->WorldPosition(), Vec3(120, 50, 0));
  auto other = GameObject::Create("other");
  // With true the local values are recomputed. The new parent has no offset or scale of its own,
  // so the local position becomes (120, 50, 0) and the local scale (2, 2, 1).
  c->SetParent(other, true);
  EXPECT_EQ(c->WorldPosition(), Vec3(120, 50, 0)) << "world position kept";
  EXPECT_EQ(c->WorldScale(), Vec3(2, 2, 1));
  // With false the local numbers stay and the world position changes instead: x would now be 100 +
  // 2 * 120 = 340.
  c->SetParent(root, false);
  EXPECT_EQ(c->localPosition, Vec3(120, 50, 0)) << "local values kept";

  EXPECT_EQ(root->FindChild("c"), c);
  auto deep = GameObject::Create("deep", b);
  // A slash steps from child to child, while the plain name further down also finds this
  // grandchild from the root.
  EXPECT_EQ(root->FindChild("b/deep"), deep);
  EXPECT_EQ(GameObject::Find("deep"), deep);
  b->SetActive(false);
  EXPECT_EQ(GameObject::Find("deep"), nullptr) << "Find sees only active objects";
  EXPECT_EQ(root->FindChild("deep"), deep) << "FindChild includes inactive ones";

  LogCapture log;
  // The chain root, b, deep would close into a ring, which has no top. The call is refused with an
  // error and the tree stays as it was.
  root->SetParent(deep);
  EXPECT_TRUE(log.ContainsError("descendant"));
  EXPECT_EQ(root->parent(), nullptr);
}

// Runs a tree change from its OnEnable, as a level script might.
struct OnEnableDoes : Component {
  std::function<void()> action;
  void OnEnable() override {
    // An empty std::function throws when called, and it is empty whenever the component is added
    // to an active object, because OnEnable then runs before the caller can assign it.
    if (action) action();
  }
};

TEST_F(Lifecycle, ActivationVisitsEveryChildWhenASiblingMovesAway) {
  auto p = GameObject::Create("P");
  p->SetActive(false);
  auto other = GameObject::Create("other");
  auto a = GameObject::Create("A", p);
  auto b = GameObject::Create("B", p);
  auto c = GameObject::Create("C", p);
  AddProbe(a, "A");
  // When B runs this, A has already been visited. Taking A out of [A, B, C] shifts C to index 1,
  // the place just visited, so a walk that simply counted on to index 2 would miss C.
  b->AddComponent<OnEnableDoes>()->action = [&] { a->SetParent(other); };
  AddProbe(c, "C");
  p->SetActive(true);
  EXPECT_EQ(a->parent(), other);
  EXPECT_TRUE(a->activeInHierarchy());
  EXPECT_TRUE(b->activeInHierarchy());
  EXPECT_TRUE(c->activeInHierarchy()) << "a later sibling must not be skipped";
  // A goes from one active parent to another, so the move adds neither OnDisable nor a second
  // OnEnable.
  EXPECT_EQ(g_calls, (Calls{"A:Awake", "A:OnEnable", "C:Awake", "C:OnEnable"})) << "each child once";
}

TEST_F(Lifecycle, ChangesThatWouldBreakAnActivationWalkAreRefused) {
  struct Case {
    // Each change is tried twice: from inside the walk, where it must be refused with the message,
    // and after the walk, where it must succeed.
    const char* what;
    std::function<void(GameObject* p, GameObject* elsewhere)> change;
    const char* message;
  };
  const Case cases[] = {
      {"moving the busy parent", [](GameObject* p, GameObject* e) { p->SetParent(e); },
       "'P' is busy activating its children; move 'P' after this frame, e.g. from a routine"},
      {"destroying the busy parent now", [](GameObject* p, GameObject*) { GameObject::DestroyImmediate(p); },
       "'P' is busy activating its children; destroy 'P' with Destroy (end of frame) instead"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    g_calls.clear();
    auto elsewhere = GameObject::Create("elsewhere");
    // An inactive target makes a wrongly accepted move visible: P's children would end up inactive
    // in the hierarchy.
    elsewhere->SetActive(false);
    auto p = GameObject::Create("P");
    p->SetActive(false);
    auto a = GameObject::Create("A", p);
    auto b = GameObject::Create("B", p);
    b->AddComponent<OnEnableDoes>()->action = [&] { tc.change(p, elsewhere); };
    AddProbe(a, "A");
    // Added after the component that makes the change, so B's entries are recorded after the
    // refusal and prove that the walk carried on.
    AddProbe(b, "B");
    LogCapture log;
    p->SetActive(true);
    EXPECT_TRUE(log.ContainsError(tc.message));
    EXPECT_EQ(p->parent(), nullptr);
    EXPECT_TRUE(a->activeInHierarchy());
    EXPECT_TRUE(b->activeInHierarchy());
    // Must be compared before the change is repeated below, because that one really deactivates or
    // destroys P and would add teardown entries.
    EXPECT_EQ(g_calls, (Calls{"A:Awake", "A:OnEnable", "B:Awake", "B:OnEnable"}));
    // Once the walk is over the same change goes through.
    tc.change(p, elsewhere);
    // Still the one error from the refused attempt, so the second attempt logged none.
    EXPECT_EQ(log.ErrorCount(), 1);
  }
}

TEST_F(Lifecycle, ObjectsMarkedToSurviveKeepAcrossSceneLoads) {
  SceneManager::Register(1, "One", [](Scene&) { GameObject::Create("fromOne"); });
  SceneManager::Register(2, "Two", [](Scene&) { GameObject::Create("fromTwo"); });
  EXPECT_EQ(SceneManager::BuildIndexOf("Two"), 2);
  EXPECT_EQ(SceneManager::BuildIndexOf("Three"), -1);
  SceneManager::LoadScene(1);
  // LoadScene only asks for the load; the scene's objects can be looked up after the next frame.
  Frames(1);
  auto keep = GameObject::Create("keep");
  keep->DontDestroyOnLoad();
  Ref<GameObject> one = GameObject::Find("fromOne");
  // Stops the test here if the object was not found; otherwise the null check after the second
  // load would pass without proving anything.
  ASSERT_TRUE(one);
  SceneManager::LoadScene(2);
  Frames(1);
  EXPECT_FALSE(one);
  EXPECT_EQ(GameObject::Find("keep"), keep);
  EXPECT_NE(GameObject::Find("fromTwo"), nullptr);
  EXPECT_EQ(SceneManager::ActiveSceneIndex(), 2);
}

TEST_F(Lifecycle, BackgroundLoadWaitsForActivation) {
  SceneManager::Register(1, "Game", [](Scene&) { GameObject::Create("gameRoot"); });
  auto op = SceneManager::LoadSceneAsync(1);
  // Set before the first frame runs, so the load cannot finish before it is told to wait.
  op->allowSceneActivation = false;
  Frames(5);
  // A held load stops at 0.9 and the scene's builder has not run; the last tenth comes with
  // activation.
  EXPECT_FLOAT_EQ(op->progress, 0.9f);
  EXPECT_FALSE(op->isDone);
  EXPECT_EQ(GameObject::Find("gameRoot"), nullptr);
  op->allowSceneActivation = true;
  Frames(1);
  EXPECT_TRUE(op->isDone);
  EXPECT_FLOAT_EQ(op->progress, 1.f);
  EXPECT_NE(GameObject::Find("gameRoot"), nullptr);
}

TEST_F(Lifecycle, SceneAssetLoadsInBackground) {
  SceneManager::Register(1, "Game", "Scenes/Game");
  auto op = SceneManager::LoadSceneAsync(1);
  // The read takes real time, so each round runs a frame and sleeps a millisecond. The limit of
  // 5000 rounds turns a load that never ends into a failed check instead of a hang.
  for (int i = 0; i < 5000 && !op->isDone; ++i) {
    Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(op->isDone);
  EXPECT_EQ(SceneManager::ActiveSceneName(), "Game");
}

// Scene assets are read now or in the background; either way a missing or broken one is logged
// and leaves the scene empty under its name, and a good one builds the same tree.
TEST_F(Lifecycle, SceneAssetsReadNowOrInTheBackground) {
  struct Case {
    const char* name;
    std::optional<std::string> text;  // nothing: no file
    const char* error;                // "" when the scene builds
  };
  const Case cases[] = {
      {"good", R"({"objects": [{"name": "sceneRoot", "children": [{"name": "sceneChild"}]}]})", ""},
      {"missing", std::nullopt, "could not be read from 'Scenes/Probe'"},
      {"malformed", R"({"objects": [)", "could not be read from 'Scenes/Probe'"},
  };
  // The clock value in the name keeps runs from sharing a directory.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("df_scene_assets_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(dir / "Scenes");
  Assets::SetRoot(dir);
  for (const Case& c : cases) {
    for (bool background : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (background ? ", in the background" : ", now"));
      // Removes the file of the previous round, which would otherwise let the "missing" case
      // succeed.
      std::filesystem::remove(dir / "Scenes" / "Probe.json");
      // The temporary stream is closed at the end of this statement, so the text is on disk before
      // the load reads it.
      if (c.text) std::ofstream(dir / "Scenes" / "Probe.json") << *c.text;
      // Going through another scene first matters from the second round on: "Probe" would still be
      // active from the round before, and the name check would pass without a load.
      SceneManager::Register(0, "Other", [](Scene&) {});
      SceneManager::LoadScene(0);
      Frames(1);
      SceneManager::Register(1, "Probe", "Scenes/Probe");
      // Starts after the switch to the other scene, so only messages from loading Probe are
      // counted.
      LogCapture log;
      if (background) {
        auto op = SceneManager::LoadSceneAsync(1);
        for (int i = 0; i < 5000 && !op->isDone; ++i) {
          Frames(1);
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(op->isDone);
      } else {
        SceneManager::LoadScene(1);
        Frames(1);
      }
      EXPECT_EQ(SceneManager::ActiveSceneName(), "Probe");
      if (*c.error) {
        EXPECT_TRUE(log.ContainsError(c.error));
        EXPECT_EQ(Engine::ActiveScene().RootCount(), 0u);
      } else {
        EXPECT_EQ(log.ErrorCount(), 0);
        GameObject* root = GameObject::Find("sceneRoot");
        ASSERT_NE(root, nullptr);
        // Counts direct children only, which shows that the nested entry was attached to its
        // parent and not to the scene.
        EXPECT_EQ(root->ChildCount(), 1u);
      }
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace df
