/*
 * Advances the clock's shared static fields together: with dt 0.5, BeginFrame takes time from 2.0
 * to 2.5 and frameCount from 4 to 5.
 */
#include "engine/core/Time.h"

namespace df {

float Time::deltaTime = 0.f;
double Time::time = 0.0;
double Time::realtimeSinceStartup = 0.0;
int64_t Time::frameCount = 0;
int Time::targetFrameRate = -1;

void Time::BeginFrame(float dt, double realNow) {
  deltaTime = dt;
  time += dt;
  realtimeSinceStartup = realNow;
  ++frameCount;
}

void Time::Reset() {
  deltaTime = 0.f;
  time = 0.0;
  realtimeSinceStartup = 0.0;
  frameCount = 0;
  targetFrameRate = -1;
}

}  // namespace df
