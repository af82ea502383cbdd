/*
 * Runs a particle effect from emission to drawing. Each Simulate call ages and moves the live
 * particles, drops those past their lifetime, then adds up what rate, distance and bursts owe and
 * has Emit create that many. Derive turns a particle's age into its current size and colour, which
 * AddDrawCommands reads to build sprites or one batch of triangles. Play resets the cycle clock,
 * the fractional carries and the burst index that Simulate advances, and Simulate relies on Awake
 * having sorted the bursts.
 */
#include "engine/anim/ParticleSystem.h"

#include "engine/anim/Motion.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace df {

DF_REGISTER_COMPONENT(ParticleSystem);

bool FieldCodec<MinMax>::Read(const Json& j, MinMax& out, LoadContext& ctx, const std::string& field) {
  if (j.is_number()) {
    out = MinMax(j.get<float>());
    return true;
  }
  float v[2] = {};
  if (!ReadFloats(j, v, 2, 2, ctx, field)) return false;
  // A pair written backwards, such as [1.4, 0.8], is stored as 0.8 to 1.4, because the uniform
  // distribution in Draw needs min <= max. When the read fails, out keeps its earlier value.
  out = MinMax(std::min(v[0], v[1]), std::max(v[0], v[1]));
  return true;
}

void ParticleBurst::Describe(Fields<ParticleBurst>& f) { f("time", &ParticleBurst::time)("count", &ParticleBurst::count); }
void GradientKey::Describe(Fields<GradientKey>& f) { f("time", &GradientKey::time)("color", &GradientKey::color); }

void ParticleSystem::Describe(Fields<ParticleSystem>& f) {
  f("duration", &ParticleSystem::duration)("looping", &ParticleSystem::looping)("playOnAwake", &ParticleSystem::playOnAwake)(
      "startLifetime", &ParticleSystem::startLifetime)("startSpeed", &ParticleSystem::startSpeed)(
      "startSize", &ParticleSystem::startSize)("startRotation", &ParticleSystem::startRotation)(
      "angularVelocity", &ParticleSystem::angularVelocity)("startColor", &ParticleSystem::startColor)(
      "startColors", &ParticleSystem::startColors)("gravity", &ParticleSystem::gravity)(
      "direction", &ParticleSystem::direction)("spread", &ParticleSystem::spread)("shapeSize", &ParticleSystem::shapeSize)(
      "rateOverTime", &ParticleSystem::rateOverTime)("rateOverDistance", &ParticleSystem::rateOverDistance)(
      "maxDistanceStep", &ParticleSystem::maxDistanceStep)(
      "bursts", &ParticleSystem::bursts)("maxParticles", &ParticleSystem::maxParticles)(
      "colorOverLifetime", &ParticleSystem::colorOverLifetime)("sizeOverLifetime", &ParticleSystem::sizeOverLifetime)(
      "simulationSpace", &ParticleSystem::simulationSpace)("shape", &ParticleSystem::shape)(
      "sprite", &ParticleSystem::sprite)("seed", &ParticleSystem::seed);
}

void ParticleSystem::Awake() {
  // Fixed seeds per system in creation order keep headless runs and screenshots repeatable.
  static uint32_t created = 0;
  // The counter moves only for systems without a seed of their own, so giving one system a seed
  // shifts the numbers of the unseeded ones created after it.
  _rng.seed(seed ? seed : 0x9E3779B9u + ++created);
  // Simulate stops at the first burst that is not yet due, so a late burst placed first would hold
  // back the earlier ones.
  std::sort(bursts.begin(), bursts.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
}

void ParticleSystem::OnEnable() {
  if (playOnAwake) Play(false);
}

void ParticleSystem::Update() {
  // A stopped system with nothing alive has nothing to age: it leaves the clock (and the idle
  // loop) alone.
  if (_playing || !_particles.empty()) Simulate(Time::deltaTime);
}

void ParticleSystem::Play(bool withChildren) {
  // Particles are decoration only: confetti and sparkles stay away under reduced motion.
  if (!Motion::Enabled()) return;
  // A system that is already playing keeps its clock and carries, but its children are still
  // started below.
  if (!_playing) {
    _playing = true;
    _time = 0;
    _rateCarry = 0;
    _distanceCarry = 0;
    _nextBurst = 0;
    // Distance emission counts the way the emitter goes from here on.
    _lastEmitter = EmitterPosition();
    _hasLastEmitter = true;
  }
  if (!withChildren) return;
  for (auto* ps : gameObject()->GetComponentsInChildren<ParticleSystem>())
    if (ps != this) ps->Play(false);
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
  _playing = false;
  if (clear) _particles.clear();
  if (!withChildren) return;
  // Unlike Play, this reaches inactive children too: _playing survives being disabled, so a child
  // skipped here would go on emitting once it is active again.
  for (auto* ps : gameObject()->GetComponentsInChildren<ParticleSystem>(true))
    if (ps != this) ps->Stop(false, clear);
}

void ParticleSystem::Clear(bool withChildren) {
  _particles.clear();
  if (!withChildren) return;
  for (auto* ps : gameObject()->GetComponentsInChildren<ParticleSystem>(true))
    if (ps != this) ps->Clear(false);
}

// A one-shot system can be playing without emitting: its time is up, but its last particles are
// still alive.
bool ParticleSystem::isEmitting() const { return _playing && (looping || _time < duration); }

float ParticleSystem::Draw(MinMax r) {
  // A constant takes no number from the generator, so turning it into a range changes the later
  // draws of a seeded system.
  if (r.min == r.max) return r.min;
  return std::uniform_real_distribution<float>(r.min, r.max)(_rng);
}

Vec2 ParticleSystem::EmitterPosition() const { return gameObject()->WorldPosition().xy(); }

Vec2 ParticleSystem::WorldPosition(const Particle& p) const {
  return simulationSpace == ParticleSpace::Local ? EmitterPosition() + p.position : p.position;
}

// Stops at maxParticles. What does not fit is dropped, since Simulate has already taken it off the
// carries. The order of the draws below is part of what a seed reproduces.
void ParticleSystem::Emit(int count, Vec2 from, Vec2 to) {
  constexpr float DEG = 3.14159265358979f / 180.f;
  for (int i = 0; i < count && static_cast<int32_t>(_particles.size()) < maxParticles; ++i) {
    Particle p;
    // Spread along the emitter's path this step, so a fast trail stays a line, not dots.
    const float along = count > 1 ? (static_cast<float>(i) + 1.f) / static_cast<float>(count) : 1.f;
    // Four particles on a move from x = 0 to x = 8 start at 2, 4, 6 and 8. In Local space the base
    // is zero because WorldPosition adds the emitter when drawing.
    Vec2 base = simulationSpace == ParticleSpace::Local ? Vec2{} : Vec2::Lerp(from, to, along);
    base.x += Draw({-shapeSize.x / 2, shapeSize.x / 2});
    base.y += Draw({-shapeSize.y / 2, shapeSize.y / 2});
    p.position = base;
    // Half the spread goes to each side: direction 90 with spread 70 gives angles from 55 to 125
    // degrees.
    const float angle = (direction + Draw({-spread / 2, spread / 2})) * DEG;
    const float speed = Draw(startSpeed);
    p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
    // The floor keeps Derive from dividing by zero.
    p.lifetime = std::max(1e-3f, Draw(startLifetime));
    p.startSize = Draw(startSize);
    if (startColors.empty()) p.startColor = startColor;
    else p.startColor = startColors[std::uniform_int_distribution<size_t>(0, startColors.size() - 1)(_rng)];
    p.rotation = Draw(startRotation);
    p.angularVelocity = Draw(angularVelocity);
    // A newborn needs its size and colour now, as it can be drawn before the next Simulate.
    Derive(p);
    _particles.push_back(p);
  }
}

void ParticleSystem::Derive(Particle& p) const {
  const float t = std::clamp(p.age / p.lifetime, 0.f, 1.f);
  p.size = p.startSize * (sizeOverLifetime.length() ? sizeOverLifetime.Evaluate(t) : 1.f);
  Color c = p.startColor;
  if (!colorOverLifetime.empty()) {
    // Keys are few and in time order as authored; between two keys the colour is blended.
    const GradientKey* a = &colorOverLifetime.front();
    const GradientKey* b = a;
    // Leaves a on the last key at or before t and b on the first at or after it. With keys at 0,
    // 0.5 and 1 and t = 0.75, a is 0.5, b is 1 and u is 0.5. Before the first key or past the
    // last, both point to that same key, so the span is 0 and its colour is used unblended.
    for (const auto& k : colorOverLifetime) {
      if (k.time <= t) a = &k;
      if (k.time >= t) {
        b = &k;
        break;
      }
      b = &k;
    }
    const float span = b->time - a->time;
    const float u = span > 0 ? std::clamp((t - a->time) / span, 0.f, 1.f) : 0.f;
    const Color g{a->color.r + (b->color.r - a->color.r) * u, a->color.g + (b->color.g - a->color.g) * u,
                  a->color.b + (b->color.b - a->color.b) * u, a->color.a + (b->color.a - a->color.a) * u};
    c = {c.r * g.r, c.g * g.g, c.b * g.b, c.a * g.a};
  }
  p.color = c;
}

void ParticleSystem::AddDrawCommands(DrawList& list, const DrawContext& context) {
  if (_particles.empty()) return;
  constexpr float DEG = 3.14159265358979f / 180.f;
  // A sprite is drawn upright and centred on the particle; rotation and shape only affect the
  // geometry further down.
  if (!sprite.empty()) {
    for (const auto& p : _particles) {
      const Vec2 c = WorldPosition(p);
      const float px = p.size * context.pixelsPerUnit;
      Color col = p.color;
      col.a *= context.alpha;
      list.AddSprite(Textures::Sprite(sprite, {px, px}), {c.x - p.size / 2, c.y - p.size / 2, p.size, p.size}, col);
    }
    return;
  }
  _vertices.clear();
  _indices.clear();
  // A circle is a twelve-sided fan; squares and confetti are turned quads, and confetti is a
  // strip that tumbles (its width follows the turn), the way paper does.
  const int corners = shape == ParticleShape::Circle ? 12 : 4;
  for (const auto& p : _particles) {
    const Vec2 c = WorldPosition(p);
    Color col = p.color;
    col.a *= context.alpha;
    if (col.a <= 0 || p.size <= 0) continue;
    // Index of this particle's centre vertex. It is taken after the skip above, so indices stay in
    // step with the vertices really added.
    const int base = static_cast<int>(_vertices.size());
    const float r = p.rotation * DEG;
    const float ca = std::cos(r), sa = std::sin(r);
    float hw = p.size / 2, hh = p.size / 2;
    if (shape == ParticleShape::Confetti) {
      // Confetti is half as tall as it is wide. At size 20 the half-width swings between 10 and
      // 1.5, and the floor of 0.15 keeps a piece seen edge-on from vanishing.
      hh = p.size / 4;
      hw *= std::max(0.15f, std::abs(std::cos(r * 2.3f)));
    }
    _vertices.push_back({c, col, {0.5f, 0.5f}});
    for (int k = 0; k < corners; ++k) {
      Vec2 local;
      if (corners == 4) {
        local = {k == 0 || k == 3 ? -hw : hw, k < 2 ? -hh : hh};
      } else {
        const float a = static_cast<float>(k) * (2 * 3.14159265358979f / static_cast<float>(corners));
        local = {std::cos(a) * hw, std::sin(a) * hh};
      }
      const Vec2 w{c.x + local.x * ca - local.y * sa, c.y + local.x * sa + local.y * ca};
      _vertices.push_back({w, col, {0.5f, 0.5f}});
    }
    for (int k = 0; k < corners; ++k) {
      _indices.push_back(base);
      _indices.push_back(base + 1 + k);
      // The modulo closes the fan: a quad with base 10 gives 10-11-12, 10-12-13, 10-13-14 and
      // 10-14-11.
      _indices.push_back(base + 1 + (k + 1) % corners);
    }
  }
  if (!_indices.empty()) list.AddGeometry(_vertices, _indices);
}

void ParticleSystem::Simulate(float dt) {
  if (dt < 0) dt = 0;
  // Age and move what is alive first; particles born this step start where they are born.
  for (auto& p : _particles) {
    p.age += dt;
    p.velocity += gravity * dt;
    p.position += p.velocity * dt;
    p.rotation += p.angularVelocity * dt;
  }
  // Keeps the order of the survivors, so particles are still drawn in emission order.
  std::erase_if(_particles, [](const Particle& p) { return p.age >= p.lifetime; });
  for (auto& p : _particles) Derive(p);

  if (!_playing) return;
  const Vec2 now = EmitterPosition();
  const Vec2 from = _hasLastEmitter ? _lastEmitter : now;
  _lastEmitter = now;
  _hasLastEmitter = true;
  // A finished one-shot system stays playing until its last particle is gone, then stops itself
  // here.
  if (!isEmitting()) {
    if (_particles.empty()) _playing = false;
    return;
  }
  const float end = _time + dt;
  // The last step of a one-shot system counts only up to its end: with duration 1, _time 0.95 and
  // dt 0.1, the rate applies to 0.05 s.
  const float emitTime = looping ? dt : std::max(0.f, std::min(end, duration) - _time);
  _rateCarry += rateOverTime * emitTime;
  const float moved = Vec2::Distance(from, now);
  if (maxDistanceStep <= 0 || moved <= maxDistanceStep) _distanceCarry += rateOverDistance * moved;
  // A hair of slack so 30 frames of 1/60 s at 30 per second make 15, not 14.999.
  constexpr float SLACK = 1e-4f;
  const float fromRate = std::floor(_rateCarry + SLACK), fromDistance = std::floor(_distanceCarry + SLACK);
  int count = static_cast<int>(fromRate) + static_cast<int>(fromDistance);
  // The slack can round up to a whole particle that was not quite owed, which would leave a carry
  // just below zero.
  _rateCarry = std::max(0.f, _rateCarry - fromRate);
  _distanceCarry = std::max(0.f, _distanceCarry - fromDistance);
  // Bursts due up to the end of this step, across a loop's wrap.
  float cycleEnd = end;
  // With duration 1, _time 0.9 and dt 0.3, the first pass fires what is left before 1, then
  // cycleEnd becomes 0.2 and the second pass fires bursts from 0 to 0.2. A burst timed at or past
  // duration does not fire. The duration check also keeps a looping system of zero length from
  // circling forever.
  while (true) {
    while (_nextBurst < bursts.size() && bursts[_nextBurst].time <= cycleEnd && bursts[_nextBurst].time < duration)
      count += std::max(0, bursts[_nextBurst++].count);
    if (!looping || duration <= 0 || cycleEnd < duration) break;
    cycleEnd -= duration;
    _nextBurst = 0;
  }
  _time = looping && duration > 0 ? cycleEnd : end;
  Emit(count, from, now);
}

}  // namespace df
