// Cost of one headless frame of the engine core: live objects with an Update each, and
// routines that wait a frame or a few game seconds.
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

namespace df {
namespace {

struct Spinner : Component {
  float angle = 0;
  void Update() override { angle += 0.5f; }
};

Routine Ticker(int& counter, bool seconds) {
  while (true) {
    ++counter;
    if (seconds) co_await Seconds(0.25);
    else co_await NextFrame();
  }
}

void BM_Frame(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  const int routines = static_cast<int>(state.range(1));
  Engine::Reset();
  auto root = GameObject::Create("root");
  std::vector<Spinner*> spinners;
  for (int i = 0; i < objects; ++i) {
    // Ten objects per parent, so the tree has some depth.
    GameObject* parent = i % 10 == 0 ? root : spinners.back()->gameObject();
    spinners.push_back(GameObject::Create("obj", parent)->AddComponent<Spinner>());
  }
  int counter = 0;
  for (int i = 0; i < routines; ++i) spinners[static_cast<size_t>(i) % spinners.size()]->StartRoutine(Ticker(counter, i % 2 == 1));
  Engine::Frame(1.f / 60.f);
  for (auto _ : state) Engine::Frame(1.f / 60.f);
  benchmark::DoNotOptimize(counter);
  state.counters["objects"] = objects;
  state.counters["routines"] = routines;
  Engine::Reset();
}
BENCHMARK(BM_Frame)->Args({1000, 200})->Args({100, 20})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace df

BENCHMARK_MAIN();
