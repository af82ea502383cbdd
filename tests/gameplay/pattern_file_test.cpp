// Writing a designer's drawn pattern back into a level file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "gameplay/PatternFile.h"

namespace df {
namespace {

// Odd spacing, a comment key, two patterns and an escaped quote: all of it must survive.
const char* LEVEL = R"({
  "//": "a \"test\" level",
  "name": "Level0099",
  "components": [
    { "type": "RectTransform", "sizeDelta": [900, 900] },
    {
      "type": "BaseLevel",
      "gesturePatterns": [
        { "id": "roof",   "lines": [ { "points": [[0.1, 0.1], [0.5, 0.9]], "closed": false } ] },
        { "id": "door", "lines": [{"points":[[0.4,0.1],[0.4,0.5]],"closed":false}] }
      ]
    }
  ],
  "children": []
}
)";

TEST(PatternFile, OnlyTheNamedPatternsLinesChange) {
  std::string text = LEVEL;
  // Each coordinate is a fraction that binary floating point holds exactly (0.125, 0.25, 0.5,
  // 0.75), so the values read back as double below can be compared with plain equality.
  std::vector<GestureLine> lines = {{{{0.25f, 0.125f}, {0.5f, 0.75f}, {0.75f, 0.125f}}, false}, {{{0.5f, 0.5f}}, true}};
  std::string error;
  ASSERT_TRUE(ReplacePatternLines(text, "roof", lines, &error)) << error;
  const std::string before = LEVEL;
  // Start of the roof's lines array. The door's array is written without these spaces and begins
  // at 0.4, so the search can only hit the roof's.
  const size_t at = before.find("[ { \"points\": [[0.1, 0.1]");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(text.substr(0, at), before.substr(0, at)) << "the text before the lines is untouched";
  // The space and brace that close the roof object, right after the bracket that ends its lines.
  // Together with `at` this pins the replaced span to the array alone.
  const size_t tail = before.find(" },\n        { \"id\": \"door\"");
  // The new array differs in length from the old one, so the tail is found by counting back from
  // the end of the text.
  EXPECT_EQ(text.substr(text.size() - (before.size() - tail)), before.substr(tail)) << "and so is the text after";
  auto j = nlohmann::json::parse(text);
  auto roof = j["components"][1]["gesturePatterns"][0]["lines"];
  ASSERT_EQ(roof.size(), 2u);
  EXPECT_EQ(roof[0]["points"][0][0].get<double>(), 0.25);
  EXPECT_EQ(roof[0]["points"][2][1].get<double>(), 0.125);
  EXPECT_TRUE(roof[1]["closed"].get<bool>());
  EXPECT_EQ(j["components"][1]["gesturePatterns"][1]["lines"][0]["points"][1][1].get<double>(), 0.5);
}

TEST(PatternFile, RefusesWhatItCannotWriteAndLeavesTheTextAlone) {
  struct Case {
    const char* text;
    const char* id;
    const char* mentions;
  } cases[] = {
      {LEVEL, "window", "no pattern 'window'"},
      {"[1, 2]", "roof", "not one JSON object"},
      {"{\"components\": [ {\"type\": \"BaseLevel\", \"gesturePatterns\": [ {\"id\": \"roof\"} ] } ]}", "roof",
       "no pattern 'roof'"},
      {"{\"components\": [", "roof", "not one JSON object"},
  };
  // The third case has a roof without a lines array, which counts as no such pattern; the fourth
  // is cut off in mid-array, so it does not parse.
  for (const auto& c : cases) {
    std::string text = c.text;
    std::string error;
    EXPECT_FALSE(ReplacePatternLines(text, c.id, {{{{0.5f, 0.5f}}, false}}, &error)) << c.text;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    EXPECT_EQ(text, c.text);
  }
  // Text and id are good here, which leaves the empty list as the one reason to refuse.
  std::string text = LEVEL;
  std::string error;
  EXPECT_FALSE(ReplacePatternLines(text, "roof", {}, &error)) << "an empty pattern is no pattern";
}

TEST(PatternFile, SimplifyKeepsCornersAndDropsWobble) {
  struct Case {
    std::vector<Vec2> in;
    float tolerance;
    std::vector<Vec2> out;
  } cases[] = {
      {{{0, 0}, {1, 0.01f}, {2, -0.01f}, {3, 0}}, 0.1f, {{0, 0}, {3, 0}}},           // a wobbly straight line
      {{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}, 0.1f, {{0, 0}, {2, 0}, {2, 2}}},     // a right angle
      {{{0, 0}, {1, 0.5f}, {2, 0}}, 1.f, {{0, 0}, {2, 0}}},                          // a bump within tolerance
      {{{0, 0}, {1, 0}}, 0.1f, {{0, 0}, {1, 0}}},                                     // two points stay
  };
  for (const auto& c : cases) {
    // The right angle keeps (2, 0) because it lies about 1.41 from the chord between (0, 0) and
    // (2, 2), far over 0.1; the bump at height 0.5 goes because its tolerance is 1.
    auto got = SimplifyLine(c.in, c.tolerance);
    ASSERT_EQ(got.size(), c.out.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i] == c.out[i]) << i;
  }
  // A long wavy stroke with many points ends with a few.
  std::vector<Vec2> arc;
  // Half a sine wave, 2000 wide and 100 high, sampled at 2001 points: the bounds below want it
  // thinned hard yet still curved.
  for (int i = 0; i <= 2000; ++i) arc.push_back({static_cast<float>(i), 100.f * std::sin(i / 2000.f * 3.14159f)});
  const auto few = SimplifyLine(arc, 1.f);
  EXPECT_GT(few.size(), 5u);
  EXPECT_LT(few.size(), 40u);
}

}  // namespace
}  // namespace df
