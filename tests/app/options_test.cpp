#include <gtest/gtest.h>

#include "app/Options.h"

namespace df {
namespace {

TEST(Options, GoodCommandLine) {
  auto r = ParseOptions({"--headless", "--frames", "120", "--data-dir", "/tmp/d", "--log", "l.txt", "--seed", "9"});
  ASSERT_EQ(r.error, "");
  EXPECT_TRUE(r.options.headless);
  EXPECT_TRUE(r.options.fixedDt) << "headless implies the fixed step";
  EXPECT_EQ(*r.options.frames, 120);
  EXPECT_EQ(r.options.dataDir, "/tmp/d");
  EXPECT_EQ(*r.options.seed, 9u);
  EXPECT_FALSE(r.options.level);
  EXPECT_EQ(*ParseOptions({"--level", "12"}).options.level, 12);
}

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
  };
  for (auto& c : cases) {
    auto r = ParseOptions(c.args);
    EXPECT_NE(r.error.find(c.mentions), std::string::npos) << r.error;
  }
}

}  // namespace
}  // namespace df
