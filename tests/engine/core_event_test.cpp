#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/ScopedConnection.h"
#include "support/EngineFixture.h"

namespace df {
namespace {

struct Listener {
  std::vector<std::string>* log;
  std::string name;
  void A(int v) { log->push_back(name + ".A" + std::to_string(v)); }
  void B(int v) { log->push_back(name + ".B" + std::to_string(v)); }
};

TEST(Event, RaisesInOrderAndRemovesByIdentity) {
  std::vector<std::string> log;
  Listener x{&log, "x"}, y{&log, "y"};
  Event<int> e;
  e.Invoke(1);  // empty: nothing happens
  e.Add(&x, &Listener::A);
  e.Add(&y, &Listener::A);
  e.Add(&x, &Listener::B);
  e.Add(&x, &Listener::A);  // a duplicate
  e.Invoke(1);
  EXPECT_EQ(log, (std::vector<std::string>{"x.A1", "y.A1", "x.B1", "x.A1"}));

  log.clear();
  e.Remove(&x, &Listener::A);  // drops the last match only
  e.Invoke(2);
  EXPECT_EQ(log, (std::vector<std::string>{"x.A2", "y.A2", "x.B2"}));

  log.clear();
  e.Remove(&y, &Listener::B);  // not there: nothing changes
  e.Remove(&x, &Listener::A);
  e.Invoke(3);
  EXPECT_EQ(log, (std::vector<std::string>{"y.A3", "x.B3"}));
}

TEST(Event, RaisedOverASnapshot) {
  std::vector<std::string> log;
  Event<> e;
  Connection second;
  Connection first = e.Add([&] {
    log.push_back("first");
    e.Remove(first);
    e.Remove(second);  // removed during the raise: still called this time
    e.Add([&] { log.push_back("added"); });
  });
  second = e.Add([&] { log.push_back("second"); });
  e.Invoke();
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
  log.clear();
  e.Invoke();
  EXPECT_EQ(log, (std::vector<std::string>{"added"}));
}

struct Counter : Component {
  int hits = 0;
  void Hit() { ++hits; }
};

class EventObjects : public test::EngineTest {};

TEST_F(EventObjects, HandlerOfDestroyedComponentIsDropped) {
  Event<> e;
  auto g = GameObject::Create("g");
  auto c = g->AddComponent<Counter>();
  e.Add(c, &Counter::Hit);
  e.Invoke();
  EXPECT_EQ(c->hits, 1);
  GameObject::Destroy(g);
  Frames(1);
  e.Invoke();  // would touch freed memory if called
  EXPECT_EQ(e.Count(), 0u);
}

TEST_F(EventObjects, HandlerMayFreeTheEventItIsRaisedFrom) {
  // A window's close event whose handler frees the window: nothing may touch the event after.
  struct Owner {
    Event<> onClose;
  };
  auto owner = std::make_unique<Owner>();
  auto g = GameObject::Create("g");
  auto c = g->AddComponent<Counter>();
  owner->onClose.Add(c, &Counter::Hit);
  GameObject::Destroy(g);
  Frames(1);  // the first handler's target is gone
  int calls = 0;
  owner->onClose.Add([&] {
    ++calls;
    owner.reset();
  });
  owner->onClose.Invoke();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(owner, nullptr);
}

TEST(Event, ConnectionRemovesExactlyItsEntryAndOutlivesTheEvent) {
  std::vector<std::string> log;
  Listener x{&log, "x"};
  Connection late;
  {
    Event<int> e;
    e.Add(&x, &Listener::A);
    const Connection dup = e.Add(&x, &Listener::A);
    e.Add(&x, &Listener::B);
    EXPECT_TRUE(dup.Connected());
    Connection(dup).Disconnect();  // a copy reaches the same entry
    EXPECT_FALSE(dup.Connected());
    e.Invoke(1);
    EXPECT_EQ(log, (std::vector<std::string>{"x.A1", "x.B1"})) << "the first of the duplicates stays, in place";
    late = e.Add([](int) {});
  }
  EXPECT_FALSE(late.Connected());
  late.Disconnect();  // the event is gone: nothing happens
}

// Records its own handler calls and subscribes to a shared event while enabled.
struct Subscriber : Component {
  Event<>* source = nullptr;
  std::vector<std::string>* log = nullptr;
  std::string name;
  ScopedConnection whileEnabled{this};
  ScopedConnection untilDestroyed;
  void OnEnable() override {
    if (source) whileEnabled = source->Add(this, &Subscriber::Enabled);
  }
  void Enabled() { log->push_back(name + ".enabled"); }
  void Always() { log->push_back(name + ".always"); }
};

TEST_F(EventObjects, ScopedConnectionsLetGoOnDisableAndDestroyKeepingOrder) {
  std::vector<std::string> log;
  Event<> e;
  // The first OnEnable runs inside AddComponent, before the fields are set.
  auto make = [&](const std::string& name) {
    auto* s = GameObject::Create(name)->AddComponent<Subscriber>();
    s->source = &e;
    s->log = &log;
    s->name = name;
    s->untilDestroyed = e.Add(s, &Subscriber::Always);
    s->whileEnabled = e.Add(s, &Subscriber::Enabled);
    return s;
  };
  Subscriber* a = make("a");
  Subscriber* b = make("b");
  e.Invoke();
  EXPECT_EQ(log, (std::vector<std::string>{"a.always", "a.enabled", "b.always", "b.enabled"}));

  log.clear();
  a->SetEnabled(false);
  e.Invoke();
  EXPECT_EQ(log, (std::vector<std::string>{"a.always", "b.always", "b.enabled"})) << "disable drops only the bound one";

  log.clear();
  b->gameObject()->SetActive(false);  // deactivation is a disable too
  a->SetEnabled(true);                // OnEnable subscribes again, at the end
  e.Invoke();
  EXPECT_EQ(log, (std::vector<std::string>{"a.always", "b.always", "a.enabled"}));

  log.clear();
  GameObject::Destroy(a->gameObject());
  Frames(1);
  EXPECT_EQ(e.Count(), 1u) << "a destroyed owner takes its entries along";
  e.Invoke();
  EXPECT_EQ(log, (std::vector<std::string>{"b.always"}));
}

TEST_F(EventObjects, ScopedConnectionBoundToAnotherComponentOutlivesIt) {
  Event<> e;
  auto* owner = GameObject::Create("owner")->AddComponent<Counter>();
  auto held = std::make_unique<ScopedConnection>(owner);
  *held = e.Add([] {});
  GameObject::Destroy(owner->gameObject());
  Frames(1);
  EXPECT_EQ(e.Count(), 0u) << "the owner's end disconnects";
  *held = e.Add([] {});
  held.reset();  // must not reach the freed owner
  EXPECT_EQ(e.Count(), 0u);
}

}  // namespace
}  // namespace df
