#include "engine/core/Routine.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Wake.h"

namespace df {
namespace {
double g_stepBudget = 0;
std::chrono::steady_clock::time_point g_frameBegan = std::chrono::steady_clock::now();
}  // namespace

namespace detail {
int64_t CurrentFrame() { return Time::frameCount; }
double CurrentGameTime() { return Time::time.Peek(); }
bool StepTimeLeft() {
  return g_stepBudget > 0 &&
         std::chrono::duration<double>(std::chrono::steady_clock::now() - g_frameBegan).count() < g_stepBudget;
}
}  // namespace detail

void SetStepBudget(double seconds) { g_stepBudget = seconds > 0 ? seconds : 0; }
void BeginStepFrame() { g_frameBegan = std::chrono::steady_clock::now(); }

namespace {
struct Entry {
  RoutineId id;
  const Component* host;
  std::string name;
  Routine::Handle top;
  bool running = false;
  bool stopped = false;
};

struct RunnerState {
  std::vector<Entry> entries;
  RoutineId nextId = 1;
  int depth = 0;  // nested Tick/Start calls in progress
  bool pruning = false;
};

RunnerState& S() {
  // Never freed: objects may still be torn down during static destruction.
  static RunnerState* s = new RunnerState();
  return *s;
}

Entry* FindEntry(RoutineId id) {
  for (auto& e : S().entries)
    if (e.id == id) return &e;
  return nullptr;
}

Routine::Handle Leaf(Routine::Handle h) {
  while (h.promise().child) h = h.promise().child;
  return h;
}

bool Ready(const Routine::Wait& w) {
  if (!w.active) return true;
  if (Time::frameCount <= w.frame) return false;
  if (w.condition) return w.condition();
  if (w.timed) return Time::time.Peek() + 1e-6 >= w.until;
  return true;
}

void Report(Entry& e) {
  if (!e.top || !e.top.done()) return;
  if (auto err = e.top.promise().error) {
    try {
      std::rethrow_exception(err);
    } catch (const std::exception& ex) {
      Log::Error("Routine '" + e.name + "' ended with an error: " + ex.what());
    } catch (...) {
      Log::Error("Routine '" + e.name + "' ended with an unknown error");
    }
  }
}

void Step(Entry& e, Routine::Handle h) {
  e.running = true;
  S().depth++;
  h.resume();
  S().depth--;
}

void Prune() {
  // Freeing a coroutine frame may free a component, whose teardown stops routines and
  // lands here again: the inner call only marks, this one frees.
  if (S().depth > 0 || S().pruning) return;
  S().pruning = true;
  auto& v = S().entries;
  for (bool freed = true; freed;) {
    freed = false;
    for (size_t i = 0; i < v.size(); ++i) {
      Entry& e = v[i];
      if (e.running || !e.top || !(e.stopped || e.top.done())) continue;
      if (!e.stopped) Report(e);
      auto h = e.top;
      e.top = {};
      h.destroy();  // may start or stop routines and grow the list: e is not used after this
      freed = true;
    }
  }
  std::erase_if(v, [](const Entry& e) { return !e.top && !e.running; });
  S().pruning = false;
}
}  // namespace

RoutineId RoutineRunner::Start(Component* host, Routine routine, std::string name) {
  auto h = routine.Release();
  RoutineId id = S().nextId++;
  S().entries.push_back(Entry{id, host, std::move(name), h});
  // Index, not pointer: the body may start more routines and grow the list.
  size_t index = S().entries.size() - 1;
  Step(S().entries[index], h);
  FindEntry(id)->running = false;
  Prune();
  return id;
}

void RoutineRunner::Stop(RoutineId id) {
  if (auto e = FindEntry(id)) e->stopped = true;
  Prune();
}

void RoutineRunner::StopNamed(const Component* host, const std::string& name) {
  for (auto& e : S().entries)
    if (e.host == host && e.name == name) e.stopped = true;
  Prune();
}

void RoutineRunner::StopAll(const Component* host) {
  bool any = false;
  for (auto& e : S().entries)
    if (e.host == host) {
      e.stopped = true;
      any = true;
    }
  if (any) Prune();
}

bool RoutineRunner::IsRunning(RoutineId id) {
  auto e = FindEntry(id);
  return e && !e->stopped && e->top && !e->top.done();
}

int RoutineRunner::Count(const Component* host) {
  int n = 0;
  for (auto& e : S().entries) n += e.host == host && !e.stopped && e.top && !e.top.done();
  return n;
}

int RoutineRunner::Count() {
  int n = 0;
  for (auto& e : S().entries) n += !e.stopped && e.top && !e.top.done();
  return n;
}

void RoutineRunner::Tick() {
  // Routines started during this pass wait for the next frame anyway. Nothing is erased
  // while the pass runs (Prune waits for depth 0; predicates may stop routines too), so
  // indices stay valid; entries are read by index since the list may grow.
  auto& v = S().entries;
  const size_t count = v.size();
  S().depth++;
  for (size_t i = 0; i < count; ++i) {
    if (v[i].stopped || !v[i].top || v[i].top.done()) continue;
    Routine::Handle leaf = Leaf(v[i].top);
    bool ready = false;
    try {
      ready = Ready(leaf.promise().wait);
    } catch (const std::exception& ex) {
      // A predicate is part of its routine: a throw ends that routine, not the frame.
      Log::Error("Routine '" + v[i].name + "' ended with an error: " + ex.what());
      v[i].stopped = true;
    } catch (...) {
      Log::Error("Routine '" + v[i].name + "' ended with an unknown error");
      v[i].stopped = true;
    }
    if (!ready) continue;
    leaf.promise().wait = {};
    Step(v[i], leaf);
    v[i].running = false;
  }
  S().depth--;
  Prune();
}

double RoutineRunner::NextWake() {
  double next = Wake::NEVER;
  for (const auto& e : S().entries) {
    if (e.stopped || !e.top || e.top.done()) continue;
    const Routine::Wait& w = Leaf(e.top).promise().wait;
    // A timed wait knows its time; the next frame and conditions are checked every frame.
    if (w.active && w.passive) continue;
    if (w.active && w.timed && !w.condition) next = std::min(next, w.until);
    else return Time::time.Peek();
  }
  return next;
}

void RoutineRunner::Clear() {
  for (auto& e : S().entries) e.stopped = true;
  S().depth = 0;
  for (auto& e : S().entries) e.running = false;
  Prune();
}

}  // namespace df
