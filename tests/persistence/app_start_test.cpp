// The real game binary, headless: its first run makes user.db with the first-initialised
// player and the device record; the second run keeps the file and does not initialise again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "DbFixture.h"
#include "engine/assets/Assets.h"
#include "support/WayIn.h"

namespace df::test {
namespace {

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

TEST(GameBinary, HeadlessRunCreatesThePlayerDatabaseOnceAndKeepsIt) {
  const std::string game = std::string(DF_TEST_BIN_DIR) + "/doodlefix";
  if (!std::filesystem::exists(game)) GTEST_SKIP() << "the game binary is not built: " << game;
  FakeAppInfo scratch;  // only for its temporary folder
  const std::string dir = scratch.dataPath + "/data";
  const std::string run = "env -u LANGUAGE LC_ALL=de_DE.UTF-8 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + game +
                          "' --headless " + df::test::GameFrames(30) + " --data-dir '" + dir + "' > '" + scratch.dataPath + "/log.txt' 2>&1";
  ASSERT_EQ(std::system(run.c_str()), 0) << ReadBytes(scratch.dataPath + "/log.txt");
  const std::string db = dir + "/user.db";
  ASSERT_TRUE(std::filesystem::exists(db)) << ReadBytes(scratch.dataPath + "/log.txt");

  Assets::SetRoot(DF_SOURCE_ASSETS);
  GameSettings::ResetInstance();
  GameSettings* settings = GameSettings::Instance();
  ASSERT_NE(settings, nullptr);
  std::string created;
  {
    RawDb raw(db);
    EXPECT_EQ(raw.Value("User", 1, "firstInitDone"), "True");
    EXPECT_EQ(raw.Value("User", 1, "keyCount"), std::to_string(settings->keyCountOnStart));
    EXPECT_EQ(raw.Value("User", 1, "hintCount"), std::to_string(settings->startHintCount));
    EXPECT_EQ(raw.Value("User", 1, "lastLoadedLevel"), "1");
    EXPECT_EQ(raw.Value("User", 1, "isMusic"), "True");
    EXPECT_EQ(raw.Value("User", 1, "isSound"), "True");
    EXPECT_EQ(raw.Value("User", 1, "isVibration"), "True");
    EXPECT_EQ(raw.Value("User", 1, "language"), "German");
    EXPECT_EQ(raw.Value("User", 1, "flag1"), "False");
    EXPECT_EQ(raw.Value("UserDevice", 1, "deviceId"), Trimmed(ReadBytes(dir + "/device_id")));
    created = raw.Value("User", 1, "tableCreateTime");
    raw.Exec("UPDATE User SET value = '41' WHERE id = 1 AND field = 'keyCount'");  // unprotected: kept
  }
  GameSettings::ResetInstance();

  ASSERT_EQ(std::system(run.c_str()), 0) << ReadBytes(scratch.dataPath + "/log.txt");
  RawDb raw(db);
  EXPECT_EQ(raw.Value("User", 1, "keyCount"), "41") << "a second run must not initialise the player again";
  // Dates read back rounded to the millisecond, so a later save may store the rounded text.
  EXPECT_NEAR(std::stod(raw.Value("User", 1, "tableCreateTime")), std::stod(created), 0.001);  // read back to the millisecond
  EXPECT_EQ(raw.Value("User", 1, "flag1"), "False");
  EXPECT_EQ(raw.Scalar("SELECT COUNT(DISTINCT id) FROM User WHERE id > 0"), "1");
}

}  // namespace
}  // namespace df::test
