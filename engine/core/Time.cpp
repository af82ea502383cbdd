/*
 * Advances the frame clock by one step per BeginFrame and clears the read flag, so Wake::Next sees
 * just the reads made since.
 */
#include "engine/core/Time.h"

namespace df {

ClockValue<float> Time::deltaTime = 0.f;
ClockValue<double> Time::time = 0.0;
ClockValue<double> Time::realtimeSinceStartup = 0.0;
int64_t Time::frameCount = 0;
int Time::targetFrameRate = -1;

void Time::BeginFrame(float dt, double realNow) {
  deltaTime = dt;
  time = time.Peek() + dt;
  realtimeSinceStartup = realNow;
  ++frameCount;
  detail::clockRead.store(false, std::memory_order_relaxed);
}

void Time::Reset() {
  deltaTime = 0.f;
  time = 0.0;
  realtimeSinceStartup = 0.0;
  frameCount = 0;
  targetFrameRate = -1;
  // A read left noted here would make Wake::Next return the current time, asking for another frame
  // at once.
  detail::clockRead.store(false, std::memory_order_relaxed);
}

}  // namespace df
