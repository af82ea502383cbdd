// The main loop allocates nothing on frames where nothing new happens: a still level, and a
// stroke growing (beyond its amortised buffers).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "app/GameApp.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "support/WayIn.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// Counts every allocation of this test program. Every plain form is replaced, the no-throw ones
// too: the library's no-throw new (std::stable_sort's buffer) may come from somewhere else than
// the plain one (a sanitizer's allocator does that), and its memory then reaches the free() below.
void* operator new(size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  ++g_allocations;
  return std::malloc(n ? n : 1);
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new[](size_t n, const std::nothrow_t& nt) noexcept { return operator new(n, nt); }

namespace {
// Out of line: inlined where the caller's new is in sight, free() looks to the compiler like a
// mismatch with operator new and it warns.
[[gnu::noinline]] void Release(void* p) noexcept { std::free(p); }
}  // namespace
void operator delete(void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace df {
namespace {

TEST(FrameLoop, StillAndDrawingFramesDoNotAllocate) {
  namespace fs = std::filesystem;
  const fs::path data = fs::temp_directory_path() / ("df_alloc_" + std::to_string(::getpid()));
  fs::remove_all(data);
  GameApp game;
  Options o;
  o.headless = o.fixedDt = true;
  o.returningPlayer = true;
  o.dataDir = data.string();
  o.assetsDir = DF_SOURCE_ASSETS;
  std::string error;
  ASSERT_TRUE(game.Init(o, &error)) << error;
  // Level 1 is up and its pictures are made.
  for (int i = 0; i < test::WAY_IN_FRAMES + 150; ++i) game.Step();

  long before = g_allocations;
  for (int i = 0; i < 120; ++i) game.Step();
  // (A routine step that builds a list once is not the loop.)
  EXPECT_LE(g_allocations - before, 120 / 20) << "still frames";

  const Camera& cam = Camera::Main();
  auto at = [&](int i) { return cam.WorldToScreenPoint(Vec3{-200.f + i, 40 * std::sin(i * .05f), 0}); };
  Input::Queue({PointerEventType::Down, PointerEvent::MOUSE_ID, at(0)});
  game.Step();
  for (int i = 1; i < 60; ++i) {  // buffers grow to their size
    Input::Queue({PointerEventType::Move, PointerEvent::MOUSE_ID, at(i)});
    game.Step();
  }
  before = g_allocations;
  for (int i = 60; i < 360; ++i) {
    Input::Queue({PointerEventType::Move, PointerEvent::MOUSE_ID, at(i)});
    game.Step();
  }
  // Far fewer than one a frame: growing buffers double, and the line's mesh starts a new chunk
  // (two buffers) every 32 points.
  EXPECT_LT(g_allocations - before, 300 / 4) << "drawing frames";
  Input::Queue({PointerEventType::Up, PointerEvent::MOUSE_ID, at(360)});
  game.Step();
  game.Shutdown();
  fs::remove_all(data);
}

}  // namespace
}  // namespace df
