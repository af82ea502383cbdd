// --design-level: a designer draws a level's pattern over its picture, saves it into the level's
// file, and the level checker wins the level with it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "e2e/GameRun.h"
#include "gameplay/LevelDesigner.h"

namespace df::test {
namespace {

std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class DesignLevel : public GameRun {
 protected:
  void SetUp() override {
    MakeFolder("df_design_");
    // The designer writes level files: a copy of the shipped assets, never the real ones.
    assets = _dir / "assets";
    fs::create_directories(_dir);
    fs::copy(DF_SOURCE_ASSETS, assets, fs::copy_options::recursive);
  }
  fs::path assets;
};

TEST_F(DesignLevel, ADrawnRoofIsSavedAsThePatternAndWinsTheLevel) {
  Options o = GameOptions();
  o.assetsDir = assets.string();
  o.level = 1;
  o.designLevel = true;
  o.gameProgram = DF_TEST_BIN_DIR "/doodlefix";
  BootToLevel(o);
  ASSERT_FALSE(HasFatalFailure());
  auto* obj = GameObject::Find("LevelDesigner");
  ASSERT_TRUE(obj);
  auto* designer = obj->GetComponent<LevelDesigner>();
  ASSERT_TRUE(StepUntil([&] { return !designer->PatternId().empty(); }, 60));
  EXPECT_EQ(designer->PatternId(), "roof");
  const std::string asset = GameController::LevelAssetName(1);
  const fs::path file = assets / "Levels" / (asset + ".json");
  const std::string original = Read(file);

  // A roof a little flatter than the shipped one, drawn with a wobbly hand in 40 steps a side.
  auto* level = GameController::instance->currentLevel.Get();
  const Rect area = level->GestureTriggers().front()->Detector()->DetectionRect();
  auto at = [&](float u, float v) {
    return Camera::Main().WorldToScreenPoint({area.x + u * area.width, area.y + v * area.height, 0});
  };
  const Vec2 corners[] = {{0.1f, 0.2f}, {0.5f, 0.8f}, {0.9f, 0.2f}};
  std::vector<std::vector<PointerEvent>> frames = {{{PointerEventType::Down, PointerEvent::MOUSE_ID, at(0.1f, 0.2f)}}};
  for (int side = 0; side < 2; ++side)
    for (int i = 1; i <= 40; ++i) {
      const float t = i / 40.f;
      const Vec2 a = corners[side], b = corners[side + 1];
      const float wobble = (i % 2 ? 0.002f : -0.002f);
      frames.push_back({{PointerEventType::Move, PointerEvent::MOUSE_ID,
                         at(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t + wobble)}});
    }
  frames.push_back({{PointerEventType::Up, PointerEvent::MOUSE_ID, at(0.9f, 0.2f)}});
  Play(frames);
  ASSERT_EQ(designer->Lines().size(), 1u);
  EXPECT_EQ(designer->Lines()[0].points.size(), 3u) << "simplified to its two ends and the peak";
  EXPECT_EQ(GameController::instance->currentLevel->complete, false) << "drawing in the designer wins nothing";

  Script(nlohmann::json::array({{{"frame", Time::frameCount + 1}, {"type", "key"}, {"key", "s"}}}), 10);
  Steps(2);
  ASSERT_EQ(designer->Saves(), 1) << designer->LastResult();
  EXPECT_NE(designer->LastResult().find(asset + " (level 1): won"), std::string::npos) << designer->LastResult();

  // The file holds the drawn roof and nothing else changed.
  auto before = nlohmann::json::parse(original);
  auto after = nlohmann::json::parse(Read(file));
  auto& lines = after["components"][2]["gesturePatterns"][0]["lines"];
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0]["points"].size(), 3u);
  EXPECT_NEAR(lines[0]["points"][1][0].get<double>(), 0.5, 0.01);
  EXPECT_NEAR(lines[0]["points"][1][1].get<double>(), 0.8, 0.01);
  before["components"][2]["gesturePatterns"][0]["lines"] = lines;
  EXPECT_EQ(before, after);
  EXPECT_EQ(after["components"][2]["gesturePatterns"][0]["id"], "roof") << "the id is kept";
}

}  // namespace
}  // namespace df::test
