#pragma once
// A small particle system: particles emitted at a rate per second, per unit the emitter moves
// and in bursts, each with a lifetime, a start velocity inside a cone, gravity, and colour and
// size over its life. Play and Stop act on child systems too, so an effect made of several
// systems starts and stops as one.
//
// JSON (every key optional):
//   { "type": "ParticleSystem", "duration": 1, "looping": false, "playOnAwake": false,
//     "startLifetime": [0.8, 1.4], "startSpeed": [600, 900], "startSize": [14, 22],
//     "startRotation": [0, 360], "angularVelocity": [-360, 360],
//     "startColor": "#F5C542FF", "startColors": ["#D9534FFF", "#6AB0E8FF"],
//     "gravity": [0, -1400], "direction": 90, "spread": 70, "shapeSize": [600, 0],
//     "rateOverTime": 0, "rateOverDistance": 0, "bursts": [{"time": 0, "count": 80}],
//     "maxParticles": 200, "colorOverLifetime": [{"time": 0, "color": "#FFFFFFFF"}, ...],
//     "sizeOverLifetime": [{"time": 0, "value": 1}, {"time": 1, "value": 0}],
//     "simulationSpace": "World", "shape": "Square", "sprite": "", "seed": 0 }
// A range is a number or [min, max]; each particle draws its own value uniformly. Angles are in
// degrees (direction 90 is up), distances in world units, times in seconds. Colour and size over
// life multiply the start values, over the particle's age / lifetime from 0 to 1.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/assets/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Drawable.h"

namespace df {

/// A uniform range; min == max is a constant.
struct MinMax {
  float min = 0, max = 0;
  constexpr MinMax() = default;
  constexpr MinMax(float v) : min(v), max(v) {}
  constexpr MinMax(float a, float b) : min(a), max(b) {}
  constexpr bool operator==(const MinMax&) const = default;
};

template <>
struct FieldCodec<MinMax> {
  static bool Read(const Json& j, MinMax& out, LoadContext& ctx, const std::string& field);
};

struct ParticleBurst {
  float time = 0;  ///< seconds into the cycle
  int32_t count = 1;
  static void Describe(Fields<ParticleBurst>& f);
};

struct GradientKey {
  float time = 0;  ///< 0..1 of the particle's life
  Color color = Color::White();
  static void Describe(Fields<GradientKey>& f);
};

enum class ParticleSpace { World, Local };
enum class ParticleShape { Square, Circle, Confetti };

template <>
struct EnumNames<ParticleSpace> {
  static constexpr const char* const values[] = {"World", "Local"};
  static constexpr const char* const* names = values;
  static constexpr int count = 2;
};
template <>
struct EnumNames<ParticleShape> {
  static constexpr const char* const values[] = {"Square", "Circle", "Confetti"};
  static constexpr const char* const* names = values;
  static constexpr int count = 3;
};

/// One live particle. Position is in world units (or relative to the emitter in Local space).
struct Particle {
  Vec2 position;
  Vec2 velocity;
  float age = 0;
  float lifetime = 1;
  float startSize = 1;
  Color startColor = Color::White();
  float rotation = 0;  ///< degrees
  float angularVelocity = 0;
  // Derived each step from the curves.
  float size = 1;
  Color color = Color::White();
};

class ParticleSystem : public Component, public IDrawable {
 public:
  float duration = 5;
  bool looping = true;
  bool playOnAwake = true;
  MinMax startLifetime{1};
  MinMax startSpeed{100};
  MinMax startSize{10};
  MinMax startRotation{0};
  MinMax angularVelocity{0};
  Color startColor = Color::White();
  /// When not empty, each particle takes one of these instead of startColor.
  std::vector<Color> startColors;
  Vec2 gravity{0, 0};
  float direction = 90;
  /// Full width of the emission cone; 360 sends particles all around.
  float spread = 0;
  /// Particles start at a random point of this box around the emitter ([0, 0]: at the emitter).
  Vec2 shapeSize{0, 0};
  float rateOverTime = 10;
  float rateOverDistance = 0;
  /// World units: an emitter that moves farther in one step jumped (a hand sent back to the
  /// start of its path) and emits nothing for that move. 0: no limit.
  float maxDistanceStep = 0;
  std::vector<ParticleBurst> bursts;
  int32_t maxParticles = 500;
  std::vector<GradientKey> colorOverLifetime;
  AnimationCurve sizeOverLifetime;
  ParticleSpace simulationSpace = ParticleSpace::World;
  /// How the renderer draws a particle without a sprite.
  ParticleShape shape = ParticleShape::Square;
  /// Picture of a particle; empty draws the shape in the particle's colour.
  std::string sprite;
  /// Seed of the system's own random numbers (0: a fresh one per system); particles never draw
  /// from the gameplay random source, so effects do not change a seeded run's levels.
  uint32_t seed = 0;

  /// Starts emitting from the start of a cycle (a system already playing goes on). With
  /// `withChildren`, child systems (inactive ones excluded) start too.
  void Play(bool withChildren = true);
  /// Stops emitting; live particles finish their lives unless `clear`.
  void Stop(bool withChildren = true, bool clear = false);
  /// Removes every live particle.
  void Clear(bool withChildren = true);
  /// Played and not stopped (a finished non-looping system with no particles left is stopped).
  bool isPlaying() const { return _playing; }
  /// Playing and inside its emission time.
  bool isEmitting() const;
  int particleCount() const { return static_cast<int>(_particles.size()); }
  const std::vector<Particle>& particles() const { return _particles; }
  /// A particle's position in world units, whatever the simulation space.
  Vec2 WorldPosition(const Particle& p) const;
  /// Advances the simulation by `dt` seconds (Update does it with the frame time).
  void Simulate(float dt);

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  /// Every live particle as one batch of triangles (or sprites), in emission order.
  void AddDrawCommands(DrawList& list, const DrawContext& context) override;

  static void Describe(Fields<ParticleSystem>& f);

 private:
  float Draw(MinMax r);
  void Emit(int count, Vec2 from, Vec2 to);
  void Derive(Particle& p) const;
  Vec2 EmitterPosition() const;

  std::vector<Particle> _particles;
  std::vector<DrawVertex> _vertices;  // reused each frame
  std::vector<int> _indices;
  std::minstd_rand _rng;
  bool _playing = false;
  float _time = 0;        // seconds into the current cycle
  float _rateCarry = 0;   // fraction of a particle owed by rateOverTime
  float _distanceCarry = 0;
  Vec2 _lastEmitter{};
  bool _hasLastEmitter = false;
  size_t _nextBurst = 0;
};

}  // namespace df
