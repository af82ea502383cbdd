#pragma once
// The one seeded gameplay random source (random replay, clip choice, masked-number offsets,
// button shuffle). Seed it with --seed for repeatable runs.
#include <cstdint>

namespace df {

class Random {
 public:
  static void Seed(uint64_t seed);
  /// A seed that differs from run to run (system entropy and the clock), for runs without --seed.
  static uint64_t FreshSeed();
  /// Uniform integer in [min, max); returns min when max <= min.
  static int32_t Range(int32_t min, int32_t max);
  /// Uniform float in [min, max] (inclusive both ends).
  static float Range(float min, float max);
  /// Uniform float in [0, 1].
  static float Value();
};

}  // namespace df
