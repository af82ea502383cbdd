#pragma once
// A desktop has no vibration motor: both calls do nothing, silently.
#include "platform/Haptics.h"

namespace df {

class DesktopHaptics final : public IHaptics {
 public:
  void Vibrate(int64_t, int) override {}
  void LightImpact() override {}
};

}  // namespace df
