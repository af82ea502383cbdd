// The particle system: how many particles each kind of emission makes, how they move and age,
// colour and size over life, Play/Stop across child systems, and a confetti-like effect built
// from prefab JSON.
#include <gtest/gtest.h>

#include "engine/anim/ParticleSystem.h"
#include "engine/assets/Prefab.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "support/EngineFixture.h"

namespace df {
namespace {

// System() hands out particle systems that stay quiet, so the counts a test expects come only from
// the emission it sets up itself.
class ParticleTest : public test::EngineTest {
 protected:
  ParticleSystem* System(GameObject* parent = nullptr) {
    auto* ps = GameObject::Create("Effect", parent)->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    ps->rateOverTime = 0;
    // Ten seconds outlasts the runs that count particles with this value, the longest being 60
    // frames or 1 s, so nothing dies of age and the live count equals the number emitted.
    ps->startLifetime = 10;
    ps->Stop(false, true);  // a new system plays on awake by default
    return ps;
  }
};

TEST_F(ParticleTest, EmissionKindsMakeTheRightCounts) {
  struct Case {
    const char* what;
    float rate, perDistance;
    std::vector<ParticleBurst> bursts;
    bool looping;
    float duration;
    float move;  // emitter movement per frame
    int frames;
    int expected;
    // Zero means no limit: the fifth row leaves it out, moves 2 units a frame and still expects
    // its 60 particles.
    float maxStep = 0;  // the emitter's largest step that still counts as moving
  };
  // Frames last 1/60 s, so 60 frames at 30 per second give 30, and a 0.5 s one-shot gives 15. The
  // looping burst runs 45 frames, or 0.75 s, with a 0.5 s cycle: it fires at 0 and 0.5 s, giving 2
  // * 10 = 20. Moving 2 units for 60 frames covers 120 units, and 0.5 per unit makes 60.
  const Case cases[] = {
      {"30 per second for one second", 30, 0, {}, true, 5, 0, 60, 30},
      {"rate stops at the end of a one-shot", 30, 0, {}, false, 0.5f, 0, 60, 15},
      {"two bursts in one cycle", 0, 0, {{0, 20}, {0.5f, 5}}, false, 1, 0, 60, 25},
      {"a looping burst comes back every cycle", 0, 0, {{0, 10}}, true, 0.5f, 0, 45, 20},
      {"per distance: 0.5 a unit over 120 units", 0, 0.5f, {}, true, 5, 2, 60, 60},
      {"per distance: nothing while still", 0, 0.5f, {}, true, 5, 0, 60, 0},
      {"per distance: steps within the largest step count", 0, 0.5f, {}, true, 5, 2, 60, 60, 3},
      {"per distance: steps beyond it are jumps and emit nothing", 0, 0.5f, {}, true, 5, 2, 60, 0, 1},
  };
  for (const auto& c : cases) {
    Engine::Reset();
    auto* ps = System();
    ps->rateOverTime = c.rate;
    ps->rateOverDistance = c.perDistance;
    ps->maxDistanceStep = c.maxStep;
    ps->bursts = c.bursts;
    ps->looping = c.looping;
    ps->duration = c.duration;
    ps->Play();
    for (int i = 0; i < c.frames; ++i) {
      // The move comes before the frame, so the first step counts too; the expected 60 needs all
      // 60 steps.
      ps->gameObject()->localPosition.x += c.move;
      Frames(1);
    }
    EXPECT_EQ(ps->particleCount(), c.expected) << c.what;
  }
}

TEST_F(ParticleTest, ParticlesFallAgeAndFadeOverTheirLife) {
  auto* ps = System();
  ps->gameObject()->localPosition = {100, 200, 0};
  ps->bursts = {{0, 1}};
  ps->looping = false;
  ps->duration = 1;
  ps->startLifetime = 1;
  ps->startSpeed = 300;
  ps->direction = 0;  // to the right
  ps->startSize = 20;
  ps->gravity = {0, -1000};
  ps->startColor = Color(1, 0.5f, 0, 1);
  ps->colorOverLifetime = {{0, Color(1, 1, 1, 1)}, {1, Color(1, 1, 1, 0)}};
  ps->sizeOverLifetime = AnimationCurve::Linear(0, 1, 1, 0);
  ps->Play();
  // A zero step fires the burst at time 0 without ageing the particle, so the next 0.5 s lands
  // exactly on half of its 1 s life.
  ps->Simulate(0);  // born at the emitter
  ASSERT_EQ(ps->particleCount(), 1);
  ps->Simulate(0.5f);
  // Read p only before the next Simulate, which ends this particle's life.
  const Particle& p = ps->particles()[0];
  // 100 + 300 * 0.5 = 250.
  EXPECT_NEAR(ps->WorldPosition(p).x, 250, 1e-3);
  // Only the direction is checked, because the distance depends on how a step is integrated: exact
  // motion falls 125 units in 0.5 s, while applying the new speed to the whole step falls 250.
  EXPECT_LT(ps->WorldPosition(p).y, 200) << "gravity pulls it down";
  EXPECT_NEAR(p.velocity.y, -500, 1e-3);
  EXPECT_NEAR(p.size, 10, 1e-3) << "half way: half the size";
  EXPECT_NEAR(p.color.a, 0.5f, 1e-3) << "half way: half faded";
  EXPECT_FLOAT_EQ(p.color.g, 0.5f) << "the gradient multiplies the start colour";
  EXPECT_TRUE(ps->isPlaying());
  ps->Simulate(0.5f);
  EXPECT_EQ(ps->particleCount(), 0) << "gone at the end of its life";
  ps->Simulate(0.1f);
  EXPECT_FALSE(ps->isPlaying()) << "a finished one-shot stops by itself";
}

TEST_F(ParticleTest, PlayAndStopReachChildSystems) {
  auto* root = System();
  auto* child = System(root->gameObject());
  auto* hidden = System(root->gameObject());
  hidden->gameObject()->SetActive(false);
  for (auto* ps : {root, child, hidden}) ps->rateOverTime = 60;

  root->Play();
  EXPECT_TRUE(child->isPlaying());
  EXPECT_FALSE(hidden->isPlaying()) << "an inactive child is left alone";
  // 30 frames are 0.5 s, which at 60 per second makes 30 particles.
  Frames(30);
  EXPECT_EQ(child->particleCount(), 30);

  root->Stop();
  EXPECT_FALSE(root->isPlaying());
  EXPECT_FALSE(child->isPlaying());
  Frames(30);
  EXPECT_EQ(child->particleCount(), 30) << "stopping ends emission; the particles live on";
  root->Stop(true, true);
  EXPECT_EQ(child->particleCount(), 0) << "stop with clear removes them";

  child->Play(false);
  EXPECT_FALSE(root->isPlaying()) << "a child plays alone";
}

TEST_F(ParticleTest, ConfettiFromPrefabJson) {
  LogCapture log;
  Prefab p("Test/Confetti", Json::parse(R"({
    "name": "Confetti",
    "components": [{ "type": "ParticleSystem", "playOnAwake": true, "looping": false, "duration": 2,
      "rateOverTime": 0, "bursts": [{"time": 0, "count": 80}], "startLifetime": [1, 2],
      "startSpeed": [600, 900], "spread": 90, "gravity": [0, -1400], "startSize": [14, 22],
      "startColors": ["#D9534FFF", "#6AB0E8FF", "#F5C542FF"], "shapeSize": [600, 0],
      "startRotation": [0, 360], "angularVelocity": [-360, 360], "shape": "Confetti", "maxParticles": 60 }],
    "children": [{ "name": "Sparkles", "components": [{ "type": "ParticleSystem", "playOnAwake": false,
      "rateOverTime": 40, "startLifetime": 0.5, "simulationSpace": "Local" }] }]
  })"));
  auto* root = Instantiate(p);
  EXPECT_EQ(log.ErrorCount(), 0);
  auto* ps = root->GetComponent<ParticleSystem>();
  ASSERT_TRUE(ps);
  EXPECT_EQ(ps->shape, ParticleShape::Confetti);
  Frames(1);
  EXPECT_EQ(ps->particleCount(), 60) << "a burst is capped by maxParticles";
  // The three start colours differ in their red byte (D9, 6A, F5), so counting distinct reds
  // counts the colours used.
  std::set<float> reds;
  for (const auto& q : ps->particles()) {
    // The slowest start is 600 and the cone reaches 45 degrees either side of up, so the upward
    // speed is at least 424. The 30 leaves room for one frame of gravity, 1400 / 60 = 23.3.
    EXPECT_GE(q.velocity.y, 600 * std::cos(45 * 3.14159265f / 180) - 30) << "inside the 90-degree cone, upwards";
    // The box is 600 wide and centred, so 300 to each side. The 0.1 has no room for a frame of
    // sideways drift, about 7 units at speed 600 and 45 degrees.
    EXPECT_LE(std::abs(q.position.x), 300.1f) << "inside the emission box";
    reds.insert(q.startColor.r);
  }
  EXPECT_EQ(reds.size(), 3u) << "every start colour is used";
  auto* sparkles = root->FindChild("Sparkles")->GetComponent<ParticleSystem>();
  // The root has already started by itself on awake, and that start did not reach this child,
  // whose own playOnAwake is false.
  EXPECT_FALSE(sparkles->isPlaying());
  ps->Play();
  EXPECT_TRUE(sparkles->isPlaying()) << "Play on the root starts the children";
}

}  // namespace
}  // namespace df
