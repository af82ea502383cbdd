#include "engine/core/Random.h"

#include <chrono>
#include <random>

namespace df {
namespace {
std::mt19937_64& Engine() {
  static std::mt19937_64 e(0x5EEDu);
  return e;
}
}  // namespace

void Random::Seed(uint64_t seed) { Engine().seed(seed); }

uint64_t Random::FreshSeed() {
  // The system's entropy, mixed with the clock in case the device gives a fixed sequence.
  std::random_device device;
  const uint64_t entropy = (static_cast<uint64_t>(device()) << 32) ^ device();
  const auto now = static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
  return entropy ^ (now * 0x9E3779B97F4A7C15ull);
}

int32_t Random::Range(int32_t min, int32_t max) {
  if (max <= min) return min;
  // Own reduction instead of std::uniform_int_distribution so a seed gives the same draws
  // on every standard library.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  uint64_t r;
  do r = Engine()(); while (r >= limit);
  return static_cast<int32_t>(min + static_cast<int64_t>(r % span));
}

float Random::Value() {
  // 24 random bits over 2^24 - 1 so both 0 and 1 can come out.
  uint64_t r = Engine()() >> 40;
  return static_cast<float>(static_cast<double>(r) / 16777215.0);
}

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

}  // namespace df
