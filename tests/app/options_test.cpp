/*
 * Checks how ParseOptions turns a list of arguments into either filled options or an error text.
 * The first test takes well-formed lines, where the error stays empty, and reads the resulting
 * options, including what is left unset. The second runs a table of malformed lines and looks in
 * each error for the words that point to the mistake. The tests share no state, and nothing here
 * starts the game.
 */
#include <gtest/gtest.h>

#include "app/Options.h"

namespace df {
namespace {

TEST(Options, GoodCommandLine) {
  auto r = ParseOptions({"--headless", "--frames", "120", "--data-dir", "/tmp/d", "--log", "l.txt", "--seed", "9"});
  ASSERT_EQ(r.error, "");
  EXPECT_TRUE(r.options.headless);
  EXPECT_TRUE(r.options.fixedDt) << "headless implies the fixed step";
  // The value is dereferenced, so the check for an empty error has to come first and stop the
  // test.
  EXPECT_EQ(*r.options.frames, 120);
  EXPECT_EQ(r.options.dataDir, "/tmp/d");
  EXPECT_EQ(*r.options.seed, 9u);
  EXPECT_FALSE(r.options.level);
  EXPECT_EQ(*ParseOptions({"--level", "12"}).options.level, 12);
  EXPECT_FALSE(r.options.returningPlayer) << "a first play unless asked";
  EXPECT_TRUE(ParseOptions({"--returning-player"}).options.returningPlayer);

  auto shots = ParseOptions({"--screenshot", "3:a.png", "--screenshot", "10:/tmp/b:c.png"});
  ASSERT_EQ(shots.error, "");
  ASSERT_EQ(shots.options.screenshots.size(), 2u);
  // The argument is split at its first colon: "10:/tmp/b:c.png" gives frame 10 and the file
  // "/tmp/b:c.png", with its own colon kept.
  EXPECT_EQ(shots.options.screenshots[1].frame, 10);
  EXPECT_EQ(shots.options.screenshots[1].file, "/tmp/b:c.png");
  // The snapshot folder is optional and never swallows the next flag.
  EXPECT_EQ(*ParseOptions({"--snapshot-levels", "icons"}).options.snapshotLevels, "icons");
  // The word after the flag starts with dashes, so it is left to be read as a flag and --log still
  // gets its file.
  auto bare = ParseOptions({"--snapshot-levels", "--log", "l.txt"});
  EXPECT_EQ(*bare.options.snapshotLevels, "");
  EXPECT_EQ(bare.options.logFile, "l.txt");
  // A language by its name or its code, in any letter case.
  for (const char* given : {"English", "en", "EN"}) EXPECT_EQ(ParseOptions({"--language", given}).options.language, "English");
  EXPECT_EQ(ParseOptions({"--language", "spanish(latam)"}).options.language, "Spanish(LATAM)");
  EXPECT_EQ(ParseOptions({"--language", "es_la"}).options.language, "Spanish(LATAM)");
  EXPECT_EQ(ParseOptions({}).options.language, "");
  auto size = ParseOptions({"--size", "360x640"}).options;
  EXPECT_EQ(size.width, 360);
  EXPECT_EQ(size.height, 640);
}

// Numbers must be whole: "1x" and "3rd" fail although they begin with digits. Levels and
// screenshot frames start at 1, so 0 is refused for both. "10x640" has the right form and fails on
// its value.
TEST(Options, BadFlagsNameTheProblem) {
  struct Case {
    std::vector<std::string> args;
    const char* mentions;
  } cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"--frames"}, "--frames"},
      {{"--frames", "ten"}, "ten"},
      {{"--frames", "-3"}, "--frames"},
      {{"--seed", "1x"}, "--seed"},
      {{"--data-dir"}, "--data-dir"},
      {{"--log", ""}, "--log"},
      {{"--level"}, "--level"},
      {{"--level", "0"}, "--level"},
      {{"--level", "3rd"}, "3rd"},
      {{"--screenshot", "shot.png"}, "FRAME:FILE"},
      {{"--screenshot", "0:shot.png"}, "--screenshot"},
      {{"--screenshot", "5:"}, "--screenshot"},
      {{"--language"}, "--language"},
      {{"--language", "Klingon"}, "Klingon"},
      {{"--language", "Chinese"}, "ChineseSimplified"},  // the message lists the names
      {{"--size", "360"}, "WIDTHxHEIGHT"},
      {{"--size", "360x"}, "--size"},
      {{"--size", "10x640"}, "--size"},
  };
  for (auto& c : cases) {
    auto r = ParseOptions(c.args);
    EXPECT_NE(r.error.find(c.mentions), std::string::npos) << r.error;
  }
}

}  // namespace
}  // namespace df
