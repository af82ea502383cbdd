/*
 * Adds frame time to a clock; with a limit of 15, 14.99 + 0.02 becomes 0, not 0.01.
 */
#include "services/CallBanner.h"

#include "engine/assets/TypeRegistry.h"
#include "engine/core/Time.h"

namespace df {

DF_REGISTER_COMPONENT(CallBanner);

void CallBanner::Describe(Fields<CallBanner>& f) { f("time", &CallBanner::time)("current", &CallBanner::current); }

void CallBanner::Update() {
  current += Time::deltaTime;
  if (current >= time) current = 0;
}

}  // namespace df
