#pragma once
// Records vibrations and haptic pulses in call order.
#include <cstdint>
#include <vector>

#include "platform/Haptics.h"

namespace df {

class FakeHaptics final : public IHaptics {
 public:
  /// One recorded call: a vibration, or a light-impact pulse (milliseconds and amplitude 0).
  struct Call {
    enum Kind { Vibrate, LightImpact } kind;
    int64_t milliseconds = 0;
    int amplitude = 0;
    bool operator==(const Call&) const = default;
  };
  /// Every call, in order.
  std::vector<Call> calls;

  void Vibrate(int64_t milliseconds, int amplitude) override {
    calls.push_back({Call::Vibrate, milliseconds, amplitude});
  }
  void LightImpact() override { calls.push_back({Call::LightImpact, 0, 0}); }
  /// Number of recorded calls of one kind.
  int Count(Call::Kind kind) const {
    int n = 0;
    for (const auto& c : calls) n += c.kind == kind;
    return n;
  }
};

}  // namespace df
