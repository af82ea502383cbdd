/*
 * Checks how prefab JSON becomes live objects, and what is logged and kept when the JSON is wrong.
 * A test writes a file into a temporary assets folder, loads it through Assets, instantiates it
 * and reads the result from a Wire component, whose fields cover the kinds of value a prefab can
 * hold. A LogCapture created before the step under test collects its errors. Files must go through
 * Write, which also clears the asset cache, because several tests reuse one path with new text.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <fstream>

#include "engine/assets/Assets.h"
#include "engine/assets/Prefab.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "support/EngineFixture.h"

namespace df {
namespace {

enum class Mode { Off, Slow, Fast };
}  // namespace
// A specialisation has to stand in the template's own namespace, so the unnamed namespace is
// closed before it and opened again after it.
template <>
struct EnumNames<Mode> {
  // The order must follow the enumerators, since a name's index is its value: "Fast" and 2 both
  // have to give Mode::Fast.
  static constexpr const char* const names[] = {"Off", "Slow", "Fast"};
  static constexpr int count = 3;
};
namespace {

// A plain record rather than a component, with its own reference, so that errors and links can
// occur one level inside a list.
struct Hop {
  int step = 1;
  Ref<Component> via;
  static void Describe(Fields<Hop>& f) { f("step", &Hop::step)("via", &Hop::via); }
};

// The defaults differ from the good values the tests load, so a kept default can be told from a
// field that was read.
struct Wire : Component {
  int count = 3;
  float speed = 1.5f;
  std::string label = "none";
  Ref<Wire> next;
  Ref<GameObject> target;
  std::vector<Ref<Wire>> list;
  Color tint{1, 1, 1, 1};
  Mode mode = Mode::Slow;
  std::vector<Hop> hops;
  // Left out of Describe, so only Awake sets it.
  bool nextSeenInAwake = false;
  // Records whether the link was filled by the time Awake ran; looking at next afterwards could
  // not show the order.
  void Awake() override { nextSeenInAwake = static_cast<bool>(next); }
  static void Describe(Fields<Wire>& f) {
    f("count", &Wire::count)("speed", &Wire::speed)("label", &Wire::label)("next", &Wire::next)(
        "target", &Wire::target)("list", &Wire::list)("tint", &Wire::tint)("mode", &Wire::mode)(
        "hops", &Wire::hops);
  }
};
DF_REGISTER_COMPONENT(Wire);

class Prefabs : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The process id keeps test processes running side by side out of each other's files. Tests
    // within one process share the name and rely on TearDown to empty it.
    dir = std::filesystem::temp_directory_path() / ("df_prefab_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "P");
    Assets::SetRoot(dir);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    EngineTest::TearDown();
  }
  void Write(const std::string& path, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // cache is cleared.
    std::ofstream(dir / (path + ".json")) << text;
    Assets::ClearCache();
  }
  // The reading happens on another thread: give it real time, frame by frame.
  static void WaitFor(const AsyncLoad<Prefab>& h) {
    // Gives up after 5000 rounds of at least 1 ms each, so a load that never ends fails the
    // caller's check on isDone instead of hanging.
    for (int i = 0; i < 5000 && !h.isDone; ++i) {
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  std::filesystem::path dir;
};

TEST_F(Prefabs, ReferencesResolveBeforeAwake) {
  // w1 names w2 and kid, which come later in the text and deeper in the tree, so links can only be
  // filled once those objects exist. The tint's last byte, 80 in hex, is the alpha: 128 / 255.
  Write("P/Two", R"({"name": "two", "components": [{"type": "Wire", "id": "w1", "next": {"@id": "w2"},
      "target": {"@id": "kid"}, "list": [{"@id": "w2"}, {"@id": "kid"}], "count": 7, "tint": "#FF000080"}],
      "children": [{"name": "kid", "id": "kid", "position": [5, 6],
                    "components": [{"type": "Wire", "id": "w2", "label": "second"}]}]})");
  auto prefab = Assets::LoadPrefab("P/Two");
  ASSERT_TRUE(prefab);
  LogCapture log;
  auto root = Instantiate(*prefab);
  EXPECT_EQ(log.ErrorCount(), 0);
  auto w1 = root->GetComponent<Wire>();
  auto kid = root->FindChild("kid");
  ASSERT_TRUE(w1 && kid);
  auto w2 = kid->GetComponent<Wire>();
  EXPECT_EQ(w1->count, 7);
  EXPECT_EQ(w1->next.Get(), w2);
  EXPECT_TRUE(w1->nextSeenInAwake);
  EXPECT_EQ(w1->target.Get(), kid);
  ASSERT_EQ(w1->list.size(), 2u);
  EXPECT_EQ(w1->list[1].Get(), w2) << "an object id fills a component reference with its component";
  EXPECT_NEAR(w1->tint.a, 128 / 255.f, 1e-6);
  EXPECT_EQ(w2->label, "second");
  EXPECT_EQ(kid->localPosition, Vec3(5, 6, 0));
}

TEST_F(Prefabs, BadFieldsAreLoggedWithPathAndFieldAndKeepDefaults) {
  Write("P/Bad", R"({"name": "bad", "components": [
      {"type": "Wire", "next": {"@id": "nobody"}, "count": "many", "speed": 2, "colour": 1},
      {"type": "NoSuchType"}, {"notype": 1}]})");
  LogCapture log;
  auto root = Instantiate(*Assets::LoadPrefab("P/Bad"));
  auto w = root->GetComponent<Wire>();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->count, 3) << "wrong type keeps the default";
  EXPECT_FLOAT_EQ(w->speed, 2.f) << "the good fields still load";
  EXPECT_FALSE(w->next);
  EXPECT_TRUE(log.ContainsError("Asset 'P/Bad': object 'bad', component 'Wire', field 'next': names a missing '@id' 'nobody'"));
  EXPECT_TRUE(log.ContainsError("field 'count'"));
  EXPECT_TRUE(log.ContainsError("field 'colour': unknown field"));
  EXPECT_TRUE(log.ContainsError("unknown component type 'NoSuchType'"));
  // One each for the missing id, the text in count, the unknown colour field, the unknown type and
  // the entry without a type.
  EXPECT_EQ(log.ErrorCount(), 5);
}

TEST_F(Prefabs, ErrorsInsideNestedRecordsNameTheWholePath) {
  Write("P/Hops", R"({"name": "hops", "components": [{"type": "Wire", "hops": [
      {"step": 2}, {"step": "far"}, {"via": {"@id": "gone"}}], "count": "x"}]})");
  LogCapture log;
  auto root = Instantiate(*Assets::LoadPrefab("P/Hops"));
  auto w = root->GetComponent<Wire>();
  ASSERT_EQ(w->hops.size(), 3u);
  EXPECT_EQ(w->hops[0].step, 2);
  EXPECT_EQ(w->hops[1].step, 1) << "a bad nested field keeps its default";
  EXPECT_TRUE(log.ContainsError("field 'hops[1].step'")) << "the record's place and its field";
  EXPECT_TRUE(log.ContainsError("field 'hops[2].via': names a missing '@id' 'gone'"));
  EXPECT_TRUE(log.ContainsError("component 'Wire', field 'count'")) << "fields after a record are named plainly";
}

TEST_F(Prefabs, MalformedJsonIsAnErrorNotACrash) {
  Write("P/Broken", R"({"name": "x", "components": [)");
  LogCapture log;
  EXPECT_EQ(Assets::LoadPrefab("P/Broken"), nullptr);
  EXPECT_TRUE(log.ContainsError("P/Broken"));
  EXPECT_EQ(Assets::LoadPrefab("P/Missing"), nullptr);
  EXPECT_EQ(Assets::LoadJson("../etc/passwd"), std::nullopt) << "paths stay inside the assets folder";
}

TEST_F(Prefabs, AComponentTypeThatIsNoTextIsAnErrorNotAnAbort) {
  // Each of these is valid JSON but not a string, so the file parses and the fault shows only when
  // the type is read.
  for (const char* type : {"7", "[\"Wire\"]", "null", "{}", "true"}) {
    Write("P/Typed", std::string(R"({"name": "typed", "components": [{"type": )") + type + "}]}");
    LogCapture log;
    auto prefab = Assets::LoadPrefab("P/Typed");
    ASSERT_TRUE(prefab) << type;
    // Asks for the type before anything is instantiated, so this lookup has to cope with a
    // non-string as well.
    EXPECT_FALSE(prefab->RootHasComponent("Wire")) << type;
    auto root = Instantiate(*prefab);
    EXPECT_EQ(root->GetComponent<Wire>(), nullptr) << type;
    EXPECT_TRUE(log.ContainsError("needs a \"type\" string")) << type;
  }
}

TEST_F(Prefabs, ChildrenNestedTooDeepAreCutWithAnError) {
  std::string deep = R"({"name": "leaf"})";
  for (int i = 0; i < 5000; ++i) deep = R"({"name": "n", "children": [)" + deep + "]}";
  Write("P/Deep", deep);
  LogCapture log;
  GameObject* root = Instantiate(*Assets::LoadPrefab("P/Deep"));
  int depth = 0;
  // Counts steps down from the root, so a depth of 64 means 65 objects in the chain, out of the
  // 5001 written.
  for (GameObject* o = root; !o->children().empty(); o = o->children().front().get()) ++depth;
  EXPECT_EQ(depth, 64);
  EXPECT_TRUE(log.ContainsError("nest deeper than 64"));
}

TEST_F(Prefabs, NestedPrefabsAndSelfInclusionGuard) {
  Write("P/Leaf", R"({"name": "leaf", "components": [{"type": "Wire", "id": "w", "label": "leaf"}]})");
  // The name beside "prefab" replaces the leaf's own name, while its components come through
  // unchanged.
  Write("P/Tree", R"({"name": "tree", "children": [{"prefab": "P/Leaf", "name": "a"}, {"prefab": "P/Leaf", "name": "b"}]})");
  Write("P/Loop", R"({"name": "loop", "prefab": "P/Loop"})");
  auto tree = Instantiate(*Assets::LoadPrefab("P/Tree"));
  ASSERT_EQ(tree->ChildCount(), 2u);
  EXPECT_EQ(tree->Child(1)->name, "b");
  EXPECT_EQ(tree->Child(1)->GetComponent<Wire>()->label, "leaf");
  LogCapture log;
  Instantiate(*Assets::LoadPrefab("P/Loop"));
  EXPECT_TRUE(log.ContainsError("nest too deep"));
}

TEST_F(Prefabs, InstantiateUnderParentKeepsOrResetsWorldPosition) {
  Write("P/Dot", R"({"name": "dot", "position": [10, 20]})");
  auto parent = GameObject::Create("parent");
  parent->localPosition = {100, 100};
  auto prefab = Assets::LoadPrefab("P/Dot");
  // With false the prefab's position counts as local, giving 100 + 10 and 100 + 20. With true it
  // is kept as the world position, so the object stays at 10, 20 under the moved parent.
  auto local = Instantiate(*prefab, parent, false);
  auto world = Instantiate(*prefab, parent, true);
  EXPECT_EQ(local->WorldPosition(), Vec3(110, 120, 0));
  EXPECT_EQ(world->WorldPosition(), Vec3(10, 20, 0));
  EXPECT_EQ(world->parent(), parent);
}

TEST_F(Prefabs, AsyncLoadCompletesOnALaterFrame) {
  Write("P/Dot", R"({"name": "dot"})");
  auto h = Assets::LoadPrefabAsync("P/Dot");
  // No frame has run since the request, so the handle must still be open however quickly the file
  // was read.
  EXPECT_FALSE(h->isDone);
  WaitFor(*h);
  ASSERT_TRUE(h->isDone);
  ASSERT_TRUE(h->asset);
  EXPECT_EQ(h->asset->Name(), "dot");
  auto none = Assets::LoadPrefabAsync("P/Nothing");
  WaitFor(*none);
  // A failed load also finishes, so isDone alone does not mean there is an asset.
  EXPECT_TRUE(none->isDone);
  EXPECT_FALSE(none->asset);
}

TEST_F(Prefabs, ALoadInFlightDoesNotOutliveAResetOrAClearedCache) {
  Write("P/Dot", R"({"name": "old"})");
  auto beforeClear = Assets::LoadPrefabAsync("P/Dot");
  Write("P/Dot", R"({"name": "new"})");  // clears the cache
  EXPECT_TRUE(beforeClear->isDone);
  EXPECT_FALSE(beforeClear->asset) << "ended with nothing rather than the file as it was";
  auto beforeReset = Assets::LoadPrefabAsync("P/Dot");
  Engine::Reset();
  EXPECT_TRUE(beforeReset->isDone);
  // Gives a late result of the abandoned read the chance to arrive before the prefab is loaded
  // again.
  Frames(3);
  auto p = Assets::LoadPrefab("P/Dot");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Name(), "new");
}

TEST_F(Prefabs, EnumerationFieldsTakeNamesOrNumbersInRange) {
  struct Case {
    const char* value;
    Mode expected;
    bool error;
  };
  // The good rows expect Fast or Off, never the default Slow, so a value that was ignored would
  // show. With three names, 3 is the first number out of range; a fraction is refused as well.
  const Case cases[] = {
      {R"("Fast")", Mode::Fast, false}, {"0", Mode::Off, false},   {"2", Mode::Fast, false},
      {"3", Mode::Slow, true},          {"-1", Mode::Slow, true},  {R"("Warp")", Mode::Slow, true},
      {"1.5", Mode::Slow, true},
  };
  for (auto& c : cases) {
    Write("P/Mode", std::string(R"({"name": "m", "components": [{"type": "Wire", "mode": )") + c.value + "}]}");
    LogCapture log;
    auto root = Instantiate(*Assets::LoadPrefab("P/Mode"));
    EXPECT_EQ(root->GetComponent<Wire>()->mode, c.expected) << c.value;
    // Compares in both directions: a good value must leave no error for this field, and a bad one
    // must log it.
    EXPECT_EQ(log.ContainsError("Asset 'P/Mode': object 'm', component 'Wire', field 'mode'"), c.error) << c.value;
  }
}

}  // namespace
}  // namespace df
