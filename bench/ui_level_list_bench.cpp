// Cost of a frame of the level list with 200 levels: the list standing still against the list
// scrolling (rows recycled and refilled as they pass), with the real row and button prefabs.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/assets/Assets.h"
#include "engine/assets/Prefab.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/listview/ListView.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "gameplay/GameSettings.h"
#include "ui/menu/CollectionScroller.h"

namespace df {
namespace {

// Borrowed pointers to components of the "List" object; the benchmarks use them only before their
// closing Engine::Reset.
struct LevelList {
  ListView* list = nullptr;
  CollectionScroller* source = nullptr;
};

// Starts from a reset engine, so no benchmark inherits objects from the one before. The settings,
// with level numbers 1 to `levels`, are installed before the source loads its data.
LevelList Make(int levels) {
  Engine::Reset();
  Assets::SetRoot(DF_SOURCE_ASSETS);
  auto settings = std::make_shared<GameSettings>();
  for (int i = 1; i <= levels; ++i) settings->levelOrders.push_back(i);
  GameSettings::SetInstance(settings);
  GameObject* g = GameObject::Create("List");
  auto* rt = g->AddComponent<RectTransform>();
  rt->sizeDelta = {880, 1310};
  g->AddComponent<RectMask>();
  LevelList l;
  l.list = g->AddComponent<ListView>();
  l.list->spacing = 20;
  l.source = g->AddComponent<CollectionScroller>();
  l.source->scroller.Reset(l.list);
  l.source->LevelGroupItemTemplate = ObjectTemplate(Assets::LoadPrefab("Prefabs/LevelRow"));
  l.source->levelSize = 280;
  l.source->LoadData();
  // One frame runs here, so that what the first frame has to set up stays out of the timings.
  Engine::Frame(1.f / 60.f);
  return l;
}

void BM_LevelListStill(benchmark::State& state) {
  LevelList l = Make(static_cast<int>(state.range(0)));
  for (auto _ : state) Engine::Frame(1.f / 60.f);
  // Read before the reset, while the list still exists.
  state.counters["rows"] = l.list->NumberOfCells();
  Engine::Reset();
  GameSettings::ResetInstance();
}
BENCHMARK(BM_LevelListStill)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_LevelListScrolling(benchmark::State& state) {
  LevelList l = Make(static_cast<int>(state.range(0)));
  // A brisk fling: 1500 units a second, back and forth over the whole list.
  const float step = 1500.f / 60.f;
  float dir = 1;
  for (auto _ : state) {
    // 1500 / 60 is 25 units a frame, up or down the list according to `dir`.
    float next = l.list->ScrollPosition() + dir * step;
    // Turns round at either end. Going down from 25, `next` is 0, so `dir` becomes 1 and the
    // following frame heads for 25 again.
    if (next >= l.list->MaxScroll() || next <= 0) dir = -dir;
    l.list->SetScrollPosition(next);
    Engine::Frame(1.f / 60.f);
  }
  state.counters["rows"] = l.list->NumberOfCells();
  // Set beside "rows", this shows how many views were created to serve all the rows.
  state.counters["views"] = l.list->CreatedCellViewCount();
  Engine::Reset();
  GameSettings::ResetInstance();
}
BENCHMARK(BM_LevelListScrolling)->Arg(200)->Unit(benchmark::kMicrosecond);

// Times LoadData alone: no frame runs in the loop, so work left for the next frame is not counted.
void BM_LevelListReload(benchmark::State& state) {
  LevelList l = Make(static_cast<int>(state.range(0)));
  for (auto _ : state) l.source->LoadData();
  Engine::Reset();
  GameSettings::ResetInstance();
}
BENCHMARK(BM_LevelListReload)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace df

BENCHMARK_MAIN();
