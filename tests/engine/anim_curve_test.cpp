// Keyframed curves: Hermite segments from the keys' slopes, held ends, prefab description.
#include <gtest/gtest.h>

#include <ostream>

#include <limits>

#include "engine/anim/AnimationCurve.h"
#include "engine/assets/Prefab.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/Log.h"
#include "support/EngineFixture.h"

namespace df {
namespace {

// Parameterised cases print as their name.
template <class T>
  requires requires(const T& t) { t.name; }
void PrintTo(const T& c, std::ostream* os) {
  *os << c.name;
}

struct CurveCase {
  const char* name;
  std::vector<Keyframe> keys;
  std::vector<std::pair<float, float>> samples;  // time -> value
};

class CurveEvaluation : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CurveEvaluation, MatchesTheHermiteOfTheKeys) {
  AnimationCurve curve(GetParam().keys);
  for (auto [t, v] : GetParam().samples) EXPECT_NEAR(curve.Evaluate(t), v, 1e-5) << "at t=" << t;
}

const float INF = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Curves, CurveEvaluation,
    ::testing::Values(
        CurveCase{"Empty", {}, {{-1, 0}, {0, 0}, {5, 0}}},
        CurveCase{"SingleKeyIsConstant", {{2, 7, 3, -3}}, {{-10, 7}, {2, 7}, {10, 7}}},
        // Flat tangents: smoothstep between the keys, held outside them.
        CurveCase{"EaseInOut",
                  {{0, 0, 0, 0}, {1, 1, 0, 0}},
                  {{-1, 0}, {0, 0}, {.25f, .15625f}, {.5f, .5f}, {.75f, .84375f}, {1, 1}, {3, 1}}},
        // Slopes equal to the chord: a straight line.
        CurveCase{"Linear", {{0, 0, 0, 1}, {1, 1, 1, 0}}, {{.1f, .1f}, {.25f, .25f}, {.9f, .9f}}},
        // Tangents are slopes per unit of time: over a 2 s segment an out-slope of 2 at the start
        // adds 0.125 * 2 s * 2 = 0.5 at the midpoint; the in-tangent of the right key counts.
        CurveCase{"SlopesScaleWithSegmentLength",
                  {{0, 0, 0, 2}, {2, 1, 0, 0}},
                  {{1, 1.f}, {2, 1}}},
        CurveCase{"InTangentOfRightKey", {{0, 0, 0, 0}, {1, 1, 4, 0}}, {{.5f, .5f - .125f * 4}}},
        // Three keys: each time falls in its own segment; keys are hit exactly.
        CurveCase{"ThreeKeysUnsorted",
                  {{3, -2, 0, 0}, {0, 0, 0, 0}, {1, 10, 0, 0}},
                  {{1, 10}, {.5f, 5}, {2, 4}, {3, -2}, {4, -2}}},
        // An infinite tangent is a step: the left key's value until the next key.
        CurveCase{"Step", {{0, 1, 0, INF}, {1, 5, 0, 0}}, {{0, 1}, {.5f, 1}, {.999f, 1}, {1, 5}}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(AnimationCurve, AddKeyKeepsTimeOrderAndTheShapeIsContinuousAtKeys) {
  AnimationCurve curve = AnimationCurve::Linear(0, 0, 2, 2);
  EXPECT_EQ(curve.AddKey({1, 5, 0, 0}), 1);
  EXPECT_EQ(curve.length(), 3);
  EXPECT_FLOAT_EQ(curve.keys()[1].value, 5.f);
  EXPECT_NEAR(curve.Evaluate(1 - 1e-4f), 5.f, 1e-2);
  EXPECT_NEAR(curve.Evaluate(1 + 1e-4f), 5.f, 1e-2);
  AnimationCurve flat = AnimationCurve::Constant(0, 1, 3);
  EXPECT_FLOAT_EQ(flat.Evaluate(.3f), 3.f);
}

// A component with a curve field, to read curves the way prefabs do.
struct Tween : Component {
  AnimationCurve curve = AnimationCurve::Constant(0, 1, 9);
  static void Describe(Fields<Tween>& f) { f("curve", &Tween::curve); }
};
DF_REGISTER_COMPONENT(Tween);

class CurveJson : public test::EngineTest {
 protected:
  Tween* Load(const std::string& curveJson) {
    Prefab p("Test/Tween", Json::parse(R"({"name": "t", "components": [{"type": "Tween", "curve": )" + curveJson + "}]}"));
    return Instantiate(p)->GetComponent<Tween>();
  }
};

TEST_F(CurveJson, KeysReadWithDefaultTangentsAndStepTangentsAsText) {
  LogCapture log;
  auto t = Load(R"([{"time": 1, "value": 2}, {"time": 0, "value": 0, "outTangent": "Infinity"}])");
  EXPECT_EQ(log.ErrorCount(), 0);
  ASSERT_EQ(t->curve.length(), 2);
  EXPECT_FLOAT_EQ(t->curve.keys()[0].time, 0.f);  // sorted
  EXPECT_FLOAT_EQ(t->curve.keys()[1].inTangent, 0.f);
  EXPECT_FLOAT_EQ(t->curve.Evaluate(.5f), 0.f);  // the step
}

struct BadCurve {
  const char* name;
  const char* json;
  const char* mention;
};

class CurveJsonErrors : public CurveJson, public ::testing::WithParamInterface<BadCurve> {};

TEST_P(CurveJsonErrors, BadCurveIsLoggedAndTheDefaultKept) {
  LogCapture log;
  auto t = Load(GetParam().json);
  EXPECT_TRUE(log.ContainsError(GetParam().mention)) << GetParam().json;
  EXPECT_EQ(t->curve.length(), 2);
  EXPECT_FLOAT_EQ(t->curve.Evaluate(.5f), 9.f);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CurveJsonErrors,
    ::testing::Values(BadCurve{"NotArray", R"({"time": 0})", "curve"},
                      BadCurve{"KeyNotObject", R"([{"time": 0, "value": 1}, 3])", "curve[1]"},
                      BadCurve{"MissingValue", R"([{"time": 0}])", "\"value\""},
                      BadCurve{"TangentText", R"([{"time": 0, "value": 1, "inTangent": "steep"}])", "inTangent"},
                      BadCurve{"InfiniteTime", R"([{"time": "Infinity", "value": 1}])", "finite"}),
    [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
}  // namespace df
