#include "engine/core/Wake.h"

#include <algorithm>
#include <atomic>

#include "engine/core/Routine.h"
#include "engine/core/Time.h"

namespace df {
namespace {
bool g_soon = false;
double g_at = Wake::NEVER;
std::atomic<bool> g_posted{false};
std::atomic<void (*)()> g_poster{nullptr};
}  // namespace

void Wake::Soon() { g_soon = true; }
void Wake::At(double gameTime) { g_at = std::min(g_at, gameTime); }

void Wake::Post() {
  g_posted.store(true);
  if (auto poster = g_poster.load()) poster();
}

void Wake::SetPoster(void (*poster)()) { g_poster.store(poster); }

void Wake::BeginFrame() {
  g_soon = false;
  g_at = NEVER;
  // What was posted before this point is handed over in this frame (the begin-frame hooks).
  g_posted.store(false);
}

double Wake::Next() {
  const double now = Time::time.Peek();
  if (g_soon || g_posted.load() || Time::ClockWasRead()) return now;
  return std::min(g_at, RoutineRunner::NextWake());
}

}  // namespace df
