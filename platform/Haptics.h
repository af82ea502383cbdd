#pragma once
// Vibration motor and haptic patterns; a no-op where the device has neither.
#include <cstdint>

namespace df {

class IHaptics {
 public:
  virtual ~IHaptics() = default;
  /// One vibration of `milliseconds`; `amplitude` is ignored on devices without amplitude control.
  virtual void Vibrate(int64_t milliseconds, int amplitude) = 0;
  /// A short light-impact haptic pulse, where the device offers haptic patterns.
  virtual void LightImpact() = 0;
};

}  // namespace df
