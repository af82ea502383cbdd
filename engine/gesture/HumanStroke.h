#pragma once
// Strokes drawn the way people draw a shape they mean: a little off in size, aspect, turn and
// place; corners rounded or overshot; ends stopped short or run on; loops begun anywhere; the
// pen's speed rising and falling along each piece between corners (a sum of lognormal speed
// pulses, as in the kinematic model of handwriting); samples at an uneven touch rate; tremor and
// sensor noise. For the level checker, tests and benchmarks. Deterministic for a given generator.
#include <random>
#include <vector>

#include "engine/core/Math.h"
#include "engine/gesture/GesturePattern.h"
#include "engine/gesture/GestureSession.h"

namespace df {

/// How far a hand strays. Shares are of the pattern's size (the longer side of its box).
struct HumanHandDef {
  float sizeVariation = 0.25f;     ///< the whole shape larger or smaller by up to this share
  float aspectVariation = 0.15f;   ///< one axis stretched against the other by up to this share
  float rotationDegrees = 12.f;    ///< turned by up to this much either way
  float offsetShare = 0.15f;       ///< shifted by up to this share
  float lineOffsetShare = 0.03f;   ///< each line of a multi-line shape shifted on its own
  float lineSizeVariation = 0.06f; ///< and sized on its own
  float cornerRounding = 0.2f;     ///< largest cut of a corner, share of its shorter side
  float cornerHookChance = 0.15f;  ///< chance that a corner is overshot instead (sharpened)
  float hookShare = 0.07f;         ///< how far, share of the incoming side
  float endError = 0.08f;          ///< open lines: each end short or long by up to this share of the length (at most of the size)
  float loopError = 0.1f;          ///< closed lines: the loop short or long by up to this share
  float drift = 0.02f;             ///< slow wander, share of the size
  float tremor = 0.004f;           ///< 8-12 Hz tremor amplitude, share of the size
  float sensorNoise = 0.0012f;     ///< touch noise, unit-space standard deviation
  float tapNoise = 0.008f;         ///< where a dot's tap lands, unit-space standard deviation
  float sampleRateMin = 55.f, sampleRateMax = 125.f;  ///< touch samples per second
  float dropChance = 0.05f;        ///< chance that a sample is lost
};

/// A hand fitted to people's drawings (bench/gesture_people_bench): the shape's variation ranges
/// of the default hand (aspect, turn, corner rounding and overshoot, ends, loops, drift, tremor)
/// 1.6 times as wide, which gives the people's acceptance and score distribution under the same protocol.
/// Placement and size are not in the data (people drew in an empty box), nor is the touch rate.
inline constexpr float PEOPLE_HAND_SCALE = 1.6f;
inline HumanHandDef PeopleHand() {
  HumanHandDef h;
  for (float* f : {&h.aspectVariation, &h.rotationDegrees, &h.cornerRounding, &h.hookShare, &h.endError, &h.loopError,
                   &h.drift, &h.tremor})
    *f *= PEOPLE_HAND_SCALE;
  return h;
}

/// The strokes of one drawing of `pattern`, lines in a random order, with times: each begins
/// a short pause after the one before (the first at `start` seconds).
std::vector<GestureStroke> HumanStrokes(const GesturePattern& pattern, std::mt19937& rng, const HumanHandDef& hand = {},
                                        double start = 0);

/// The pattern moved and scaled so that its box has the centre `centre` and the longer side
/// `side`, keeping its aspect (a shape drawn in another shape's place and size).
GesturePattern PlacedLike(const GesturePattern& pattern, Vec2 centre, float side);

/// Centre and longer side of a pattern's box.
Vec2 PatternCentre(const GesturePattern& pattern);
float PatternSide(const GesturePattern& pattern);

/// A random scribble inside the rectangle: a smooth curve through 2 to 6 random points, or a
/// wandering walk.
std::vector<Vec2> Scribble(std::mt19937& rng);

}  // namespace df
