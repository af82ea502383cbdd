// The game binary's pictures: --screenshot after a frame, --snapshot-levels icons and their errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/render/PixelImage.h"
#include "support/Shell.h"
#include "support/WayIn.h"

namespace {
namespace fs = std::filesystem;
using df::test::Quote;

// The binary's path is quoted here, but args goes to the shell as it is, so callers must quote
// each path they put in it.
df::test::RunResult Game(const std::string& args) {
  return df::test::Shell(Quote(std::string(DF_TEST_BIN_DIR) + "/doodlefix") + " " + args);
}

class Pictures : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name together give each test its own folder, even when several
    // test processes run at once.
    dir = fs::temp_directory_path() / ("df_pictures_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(Pictures, ScreenshotAfterTheNamedFrame) {
  const fs::path shot = dir / "shot.png";
  // The picture is asked for 40 frames after the way in, and the run is given a little longer, so
  // the named frame is reached before the game quits.
  auto r = Game("--headless " + df::test::GameFrames(42) + " --data-dir " + Quote(dir / "data") + " --screenshot " + std::to_string(df::test::WAY_IN_FRAMES + 40) + ":" + Quote(shot));
  ASSERT_EQ(r.code, 0) << r.output;
  std::string error;
  df::PixelImage img = df::PixelImage::ReadPng(shot.string(), &error);
  // The reader's error is the message here, so a file that is missing or unreadable explains
  // itself instead of only showing a wrong width.
  ASSERT_EQ(img.width, 1080) << error;
  ASSERT_EQ(img.height, 1920);
  // The level's picture is drawn: not every pixel is the white canvas.
  size_t coloured = 0;
  // The mask drops the top byte, so a pixel counts as coloured when its low 24 bits differ from
  // white.
  for (uint32_t p : img.pixels) coloured += (p & 0xffffff) != 0xffffff;
  // One pixel in twenty is the least accepted: 1080 x 1920 is 2073600 pixels, so more than 103680
  // must be coloured. An empty canvas fails, while a sparse drawing still passes.
  EXPECT_GT(coloured, img.pixels.size() / 20);

  // A picture that cannot be written is an error and makes the run fail.
  r = Game("--headless --frames 3 --data-dir " + Quote(dir / "data") + " --screenshot 2:" + Quote(dir / "no/such/dir.png"));
  EXPECT_EQ(r.code, 1) << r.output;
}

TEST_F(Pictures, SnapshotWritesAnIconPerLevelAndCountsAMissingOne) {
  // The shipped assets with one level of the play order taken away.
  const fs::path assets = dir / "assets";
  // The test deletes a level, so it works on a copy and leaves the source assets as they were.
  fs::copy(DF_SOURCE_ASSETS, assets, fs::copy_options::recursive);
  const fs::path settingsFile = assets / "Settings/GameSettings.json";
  std::ifstream in(settingsFile);
  nlohmann::json settings = nlohmann::json::parse(in);
  in.close();
  std::vector<int> order = settings["levelOrders"];
  // The test takes away the second entry and still needs another level to be written, so two are
  // the minimum.
  ASSERT_GE(order.size(), 2u);
  const int gone = order[1];
  char name[32];
  // Level numbers are padded to four digits: 7 becomes "Level0007". The name is kept without an
  // extension because the error message checked below has none.
  std::snprintf(name, sizeof name, "Level%04d", gone);
  fs::remove(assets / "Levels" / (std::string(name) + ".json"));

  const fs::path icons = dir / "icons";
  auto r = Game("--assets " + Quote(assets) + " --snapshot-levels " + Quote(icons));
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find("error: level 'Levels/" + std::string(name) + "' is missing"), std::string::npos) << r.output;
  // With ten levels in the play order the line must read 9 written, 1 missing, 0 failed. The sum
  // holds as long as the removed number stands in the order only once.
  EXPECT_NE(r.output.find("Screenshots done! " + std::to_string(order.size() - 1) + " written, 1 missing, 0 failed"),
            std::string::npos)
      << r.output;
  // One missing level must not stop the rest: the entries after the removed one are expected to
  // have icons too.
  for (int asset : order) {
    std::snprintf(name, sizeof name, "Level%04d.png", asset);
    if (asset == gone) {
      EXPECT_FALSE(fs::exists(icons / name));
      continue;
    }
    std::string error;
    df::PixelImage img = df::PixelImage::ReadPng((icons / name).string(), &error);
    EXPECT_EQ(img.width, 256) << name << " " << error;
    EXPECT_EQ(img.height, 256) << name;
  }
}

TEST_F(Pictures, WindowedRunWithoutADisplaySaysSoAndExitsTwo) {
  // The dummy driver opens "windows" nobody can see: a windowed game there would play unseen.
  auto r = df::test::Shell("SDL_VIDEODRIVER=dummy " + Quote(std::string(DF_TEST_BIN_DIR) + "/doodlefix") +
                           " --frames 5 --data-dir " + Quote(dir / "data"));
  // Code 2 marks a run that could not start as asked; a picture that could not be written ends
  // with 1 instead.
  EXPECT_EQ(r.code, 2) << r.output;
  EXPECT_NE(r.output.find("no usable display (SDL video driver in use: dummy)"), std::string::npos) << r.output;
}

// This looks only at the source assets and does not start the game. An icon must exist for each
// number in the play order, but its contents are not compared with the level, so an outdated icon
// passes.
TEST_F(Pictures, EveryShippedLevelHasItsIcon) {
  std::ifstream in(fs::path(DF_SOURCE_ASSETS) / "Settings/GameSettings.json");
  std::vector<int> order = nlohmann::json::parse(in)["levelOrders"];
  for (int asset : order) {
    char name[32];
    std::snprintf(name, sizeof name, "Level%04d.png", asset);
    EXPECT_TRUE(fs::exists(fs::path(DF_SOURCE_ASSETS) / "LevelIcons" / name))
        << name << ": run doodlefix --snapshot-levels after adding a level";
  }
}

}  // namespace
