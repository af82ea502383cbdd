// The shipped levels do what their pictures promise: drawing the fix switches the right
// pictures, and the changer chains (delays, invert, resets) play out in the intended order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/Prefab.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/gesture/DrawDetector.h"
#include "engine/gesture/GestureRecognizer.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "gameplay/BaseLevel.h"
#include "gameplay/GameSettings.h"
#include "gameplay/GestureTrigger.h"
#include "gameplay/LevelChecker.h"
#include "gameplay/SnapshotController.h"
#include "support/EngineFixture.h"

namespace df {
namespace {

// Searches depth first, starting with the root itself, and finds inactive objects too because the
// walk does not look at the active flag. The first match wins, so a name used in a step should
// occur once in its level.
GameObject* FindIn(GameObject* root, const std::string& name) {
  if (root->name == name) return root;
  for (size_t i = 0; i < root->ChildCount(); ++i)
    if (GameObject* g = FindIn(root->Child(i), name)) return g;
  return nullptr;
}

// Steps run one after another on the same level, so their waits add up, and the listed states are
// checked at the end of the step's own wait.
struct Step {
  std::string draw;  ///< trigger object to draw on; empty: only wait
  float seconds;     ///< then wait this long
  std::vector<std::pair<std::string, bool>> active;  ///< objects and whether they are shown now
};

struct ContentCase {
  const char* name;
  const char* level;
  std::vector<Step> steps;
};

void PrintTo(const ContentCase& c, std::ostream* os) { *os << c.name; }

// Plays shipped levels through pointer input: Draw feeds frames along a trigger's own pattern, and
// the trigger's detector and the recogniser made in SetUp have to turn them into a completed
// trigger.
class LevelContent : public test::EngineTest, public ::testing::WithParamInterface<ContentCase> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    GameSettings::ResetInstance();
    Input::Install();
    Input::Reset();
    DrawDetector::SetCanDraw(nullptr);
    GameObject::Create("Recognizer")->AddComponent<GestureRecognizer>();
  }
  void TearDown() override {
    Input::Reset();
    EngineTest::TearDown();
    GameSettings::ResetInstance();
  }
  void Draw(GameObject* root, const std::string& triggerName) {
    GameObject* obj = FindIn(root, triggerName);
    // A failed ASSERT leaves only Draw, not the calling test, which goes on to its own checks.
    ASSERT_NE(obj, nullptr) << triggerName;
    auto* t = obj->GetComponent<GestureTrigger>();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->HintPattern() && t->Detector());
    // The whole stroke is worked out beforehand from the pattern, the detector's area and the
    // camera, and the callback runs one engine frame at a time while it is fed. The extra frame
    // below lets the release be handled before Complete is read.
    FeedStrokeFrames(PatternStrokeFrames(*t->HintPattern(), t->Detector()->DetectionRect(), Camera::Main()),
                     [] { Frames(1); });
    Frames(1);
    EXPECT_TRUE(t->Complete()) << "drawing on " << triggerName;
  }
};

TEST_P(LevelContent, DrawingTheFixPlaysItsChanges) {
  const ContentCase& c = GetParam();
  auto prefab = Assets::LoadPrefab(std::string("Levels/") + c.level);
  ASSERT_TRUE(prefab);
  GameObject* root = Instantiate(*prefab, nullptr);
  Ref<BaseLevel> level(root->GetComponent<BaseLevel>());
  Frames(2);
  float elapsed = 0;
  for (const Step& s : c.steps) {
    if (!s.draw.empty()) Draw(root, s.draw);
    // Converts seconds to frames at 60 a second, adding 0.5 because the cast truncates: 0.1 s
    // becomes 6 frames and 0.4 s becomes 24. The frames spent drawing are not counted in elapsed.
    Frames(static_cast<int>(s.seconds * 60 + 0.5f));
    elapsed += s.seconds;
    for (const auto& [name, shown] : s.active) {
      GameObject* g = FindIn(root, name);
      ASSERT_NE(g, nullptr) << name;
      EXPECT_EQ(g->activeSelf(), shown) << name << " at " << elapsed << " s after " << (s.draw.empty() ? "waiting" : s.draw);
    }
  }
  // Tested before its flag is read, as many frames have run since the level was fetched.
  ASSERT_TRUE(level);
  EXPECT_TRUE(level->complete);
}

INSTANTIATE_TEST_SUITE_P(
    Shipped, LevelContent,
    ::testing::Values(
        ContentCase{"CupSteamRisesAfterTheHandle", "Level0001",
                    {{"HandleTrigger", 0.2f, {{"Handle", true}, {"Steam", false}}}, {"", 0.5f, {{"Steam", true}}}}},
        ContentCase{"KiteChildCheers", "Level0003",
                    {{"StringTrigger", 0.1f, {{"String", true}, {"ChildSad", false}, {"ChildHappy", true}}}}},
        // The mark hides itself (completing, then resetting); its reset rings the bell 0.3 s later.
        ContentCase{"BicycleMarkGoesThenBellRings", "Level0004",
                    {{"WheelTrigger", 0.1f, {{"Wheel", true}, {"Mark", false}, {"BellRing", false}}},
                     {"", 0.4f, {{"BellRing", true}}}}},
        ContentCase{"BridgeCarCrossesAfterTheSpan", "Level0005",
                    {{"SpanTrigger", 0.5f, {{"Span", true}, {"CarLeft", true}, {"CarRight", false}}},
                     {"", 0.5f, {{"CarLeft", false}, {"CarRight", true}}}}},
        // One arm: hopeful mouth and raised brows; both: a smile, and the hope changers' reset
        // brings the brows down again.
        ContentCase{"SnowmanLeftArmFirst", "Level0006",
                    {{"LeftArmTrigger", 0.5f,
                      {{"ArmLeft", true}, {"MouthSad", false}, {"MouthHopeful", true}, {"Brows", true}, {"MouthSmile", false}}},
                     {"RightArmTrigger", 1.0f,
                      {{"ArmRight", true}, {"MouthHopeful", false}, {"MouthSmile", true}, {"Brows", false}, {"MouthSad", false}}}}},
        ContentCase{"SnowmanRightArmFirst", "Level0006",
                    {{"RightArmTrigger", 0.5f, {{"ArmRight", true}, {"MouthHopeful", true}, {"Brows", true}}},
                     {"LeftArmTrigger", 1.0f, {{"ArmLeft", true}, {"MouthSmile", true}, {"Brows", false}}}}},
        ContentCase{"RainUmbrellaKeepsTheRain", "Level0007",
                    {{"UmbrellaTrigger", 0.5f,
                      {{"Umbrella", true}, {"FaceHappy", true}, {"FaceSad", false}, {"Cloud", true}, {"Drops", true}, {"Sun", false}}}}},
        ContentCase{"RainSunSendsTheCloudAway", "Level0007",
                    {{"SunTrigger", 0.5f,
                      {{"Sun", true}, {"Cloud", false}, {"Drops", false}, {"FaceHappy", true}, {"Umbrella", false}}}}},
        // Two steps: the seat comes up 0.2 s after the rope, the child sits on it 0.4 s later.
        ContentCase{"SwingSeatThenChild", "Level0015",
                    {{"RopeTrigger", 0.3f, {{"Rope", true}, {"SeatUp", true}, {"SeatDown", false}, {"ChildSwinging", false}}},
                     {"", 0.5f, {{"ChildSwinging", true}, {"ChildWaiting", false}}}}},
        // The same stroke on three marks: nothing lights before the third candle.
        ContentCase{"CakeLightsWithTheThirdCandle", "Level0019",
                    {{"Candle2Trigger", 0.1f, {{"Candle2", true}, {"Candle1", false}}},
                     {"Candle1Trigger", 0.5f, {{"Candle1", true}, {"Flames", false}, {"ChildSad", true}}},
                     {"Candle3Trigger", 0.5f, {{"Candle3", true}, {"Flames", true}, {"ChildSad", false}}}}},
        ContentCase{"RiverCrossedByBoat", "Level0020",
                    {{"BoatTrigger", 0.8f, {{"Boat", true}, {"Plank", false}, {"GirlHere", false}, {"GirlThere", true}}}}},
        ContentCase{"LampLightThenReader", "Level0022",
                    {{"CordTrigger", 0.4f, {{"Cord", true}, {"Dark", false}, {"Light", true}, {"ReaderHappy", false}}},
                     {"", 0.5f, {{"ReaderHappy", true}, {"ReaderSad", false}}}}},
        // One wheel: the driver hopes; the second: a happy driver, and the hope is gone.
        ContentCase{"CarHopeThenRide", "Level0023",
                    {{"FrontWheelTrigger", 0.2f,
                      {{"WheelFront", true}, {"BricksFront", false}, {"DriverSad", false}, {"DriverHopeful", true}}},
                     {"BackWheelTrigger", 0.5f,
                      {{"WheelBack", true}, {"DriverHopeful", false}, {"DriverHappy", true}, {"DriverSad", false}}}}},
        // The strike-through only opens once the O is in.
        ContentCase{"NoughtThenStrikeThrough", "Level0025",
                    {{"", 0.f, {{"WinTrigger", false}}},
                     {"NoughtTrigger", 0.4f, {{"O", true}, {"WinTrigger", true}, {"WinLine", false}}},
                     {"WinTrigger", 0.f, {{"WinLine", true}}}}},
        ContentCase{"RobotPowersUpThenCheers", "Level0030",
                    {{"AntennaTrigger", 0.5f, {{"Antenna", true}, {"Eyes", true}, {"SmileTrigger", true}, {"ArmsUp", false}}},
                     {"SmileTrigger", 0.4f, {{"Smile", true}, {"ArmsUp", true}, {"ArmsDown", false}}}}}),
    [](const auto& tp) { return std::string(tp.param.name); });

// The bird is moved onto the roof's apex, where its changer stands.
TEST_F(LevelContent, HouseBirdLandsOnTheRoof) {
  // A TEST_F has no parameter, so GetParam must not be called here although the fixture offers it.
  auto prefab = Assets::LoadPrefab("Levels/Level0002");
  ASSERT_TRUE(prefab);
  GameObject* root = Instantiate(*prefab, nullptr);
  Frames(2);
  GameObject* bird = FindIn(root, "Bird");
  const Vec3 before = bird->WorldPosition();
  Draw(root, "RoofTrigger");
  EXPECT_FALSE(bird->activeSelf()) << "the bird waits 0.4 s";
  // 30 frames are 0.5 s, enough to pass the 0.4 s delay.
  Frames(30);
  ASSERT_TRUE(bird->activeSelf());
  const Vec3 apex = FindIn(root, "BirdLands")->WorldPosition();
  EXPECT_NEAR(bird->WorldPosition().x, apex.x, 0.01f);
  EXPECT_NEAR(bird->WorldPosition().y, apex.y, 0.01f);
  EXPECT_GT(Vec3::Distance(before, apex), 100.f) << "it really moved";
}

// A star is drawn in one go through its points, or around its outline: the tree takes both.
TEST_F(LevelContent, TreeTakesEitherStar) {
  for (const char* drawn : {"star", "starOutline"}) {
    SCOPED_TRACE(drawn);
    auto prefab = Assets::LoadPrefab("Levels/Level0026");
    ASSERT_TRUE(prefab);
    GameObject* root = Instantiate(*prefab, nullptr);
    Ref<BaseLevel> level(root->GetComponent<BaseLevel>());
    Frames(2);
    const GesturePattern* pattern = level->FindPattern(drawn);
    ASSERT_NE(pattern, nullptr);
    auto* t = FindIn(root, "StarTrigger")->GetComponent<GestureTrigger>();
    FeedStrokeFrames(PatternStrokeFrames(*pattern, t->Detector()->DetectionRect(), Camera::Main()), [] { Frames(1); });
    Frames(2);
    EXPECT_TRUE(t->Complete());
    EXPECT_TRUE(level->complete);
    GameObject::Destroy(root);
    Frames(1);
  }
}

// The sunflower's sky takes a sun drawn anywhere and at any size, not only where the hint shows it.
TEST_F(LevelContent, SunflowerTakesASunAnywhereInTheSky) {
  auto prefab = Assets::LoadPrefab("Levels/Level0024");
  ASSERT_TRUE(prefab);
  GameObject* root = Instantiate(*prefab, nullptr);
  Ref<BaseLevel> level(root->GetComponent<BaseLevel>());
  Frames(2);
  auto* t = FindIn(root, "SunTrigger")->GetComponent<GestureTrigger>();
  GesturePattern drawn = *t->HintPattern();
  ASSERT_TRUE(drawn.anywhere);
  // Half the size, over on the right of the sky.
  for (auto& line : drawn.lines)
    for (Vec2& p : line.points) p = {0.7f + (p.x - 0.3f) * 0.5f, 0.6f + (p.y - 0.6f) * 0.5f};
  FeedStrokeFrames(PatternStrokeFrames(drawn, t->Detector()->DetectionRect(), Camera::Main()), [] { Frames(1); });
  Frames(40);
  EXPECT_TRUE(t->Complete());
  EXPECT_TRUE(FindIn(root, "Up")->activeSelf()) << "the flower turned up to the sun";
  EXPECT_TRUE(level->complete);
}

// A level's icon is its finished picture: the snapshot tool runs what the win sets going (changers
// with their delays, a trigger a change reveals) before the shot, and an Any level shows one answer.
TEST_F(LevelContent, SnapshotsShowTheFinishedPicture) {
  struct Case {
    const char* level;
    std::vector<std::pair<std::string, bool>> active;
  };
  const Case cases[] = {
      {"Level0016", {{"Mended", true}, {"HenHappy", true}, {"HenSad", false}}},
      {"Level0007", {{"Umbrella", true}, {"Sun", false}, {"FaceHappy", true}, {"FaceSad", false}}},
      {"Level0005", {{"Span", true}, {"CarRight", true}, {"CarLeft", false}}},
      {"Level0025", {{"O", true}, {"WinLine", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    auto prefab = Assets::LoadPrefab(std::string("Levels/") + c.level);
    ASSERT_TRUE(prefab);
    GameObject* root = Instantiate(*prefab, nullptr);
    SnapshotController::PrepareLevel(*root);
    for (const auto& [name, shown] : c.active) {
      GameObject* g = FindIn(root, name);
      ASSERT_NE(g, nullptr) << name;
      EXPECT_EQ(g->activeSelf(), shown) << name;
    }
    GameObject::Destroy(root);
    Frames(1);
  }
}

}  // namespace
}  // namespace df
