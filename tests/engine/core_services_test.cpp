/*
 * Checks the text formatter, the log file, the random source, the frame clock and the preferences
 * store through their public calls. Most of these keep their state in statics shared by the whole
 * process, so a test sets the state it needs first and puts back what it changed: console output,
 * the engine clock, the open store. Expected errors are caught by a LogCapture that lives for a
 * single case. Files go to the temporary directory under names holding the process id, so parallel
 * runs don't collide.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include <sys/stat.h>

#include "engine/core/Engine.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"

namespace df {
namespace {

struct FormatCase {
  const char* format;
  std::vector<FormatArg> args;
  const char* expected;
};

TEST(Format, Cases) {
  // A zero pattern sets a least width, so 12345 keeps all five digits under 0000. D3 counts digits
  // without the sign: -7 gives -007. The reals 2.5, 3.5 and 2.25 are exact in binary, hence true
  // ties, and they go to the even digit: 2, 4 and 2.2.
  const FormatCase cases[] = {
      {"Level{0:0000}", {int64_t{7}}, "Level0007"},
      {"Level{0:0000}", {int64_t{12345}}, "Level12345"},
      {"{0:00}:{1:00}", {int64_t{5}, int64_t{9}}, "05:09"},
      {"{1} of {0}", {int64_t{3}, std::string("two")}, "two of 3"},
      {"{0:f0}", {2.5}, "2"},
      {"{0:f0}", {3.5}, "4"},
      {"{0:F2}", {1.0 / 3}, "0.33"},
      {"{0}", {1.5}, "1.5"},
      {"{0}", {int64_t{-42}}, "-42"},
      {"{0:D3}", {int64_t{-7}}, "-007"},
      {"{0:N0}", {int64_t{1234567}}, "1,234,567"},
      {"{{literal}} {0}", {int64_t{1}}, "{literal} 1"},
      {"{0,4}|{0,-4}|", {int64_t{7}}, "   7|7   |"},
      {"{0:0.0}", {2.25}, "2.2"},
      {"IQ {0}", {std::string("120")}, "IQ 120"},
      {"", {}, ""},
  };
  for (auto& c : cases) EXPECT_EQ(FormatArgs(c.format, c.args), c.expected) << c.format;
  EXPECT_EQ(Format("Level{0:0000}", 7), "Level0007");
  EXPECT_EQ(Format("{0}/{1}", 1.25f, "x"), "1.25/x");
  // A float shows its own shortest digits, not those of the double it widens to.
  EXPECT_EQ(Format("{0}", 0.1f), "0.1");
  // 3.3f widened to double is about 3.29999995, which would show if the float's own precision were
  // lost.
  EXPECT_EQ(Format("{0} s", 3.3f), "3.3 s");
}

TEST(Format, MalformedFormatsComeBackRawWithAnError) {
  // Alignments past a thousand would pad a label to gigabytes, or overflow at INT_MIN.
  const char* bad[] = {"{0", "0}", "{x}", "{1}", "{-1}", "{0,x}", "{0,-2147483648}", "{0,2147483647}", "{0,1001}",
                       "{0,-1001}"};
  // Each format gets the single argument 5, so {1} fails for pointing past the last argument, not
  // for its syntax.
  for (auto f : bad) {
    // A fresh capture each pass, so an error logged for one format can't satisfy the check for the
    // next.
    LogCapture log;
    EXPECT_EQ(Format(f, 5), f);
    EXPECT_TRUE(log.ContainsError("Format error")) << f;
  }
  // 1000 columns for the padded 5 plus the literal bar make 1001.
  EXPECT_EQ(Format("{0,-1000}|", 5).size(), 1001u) << "the widest alignment still pads";
  for (const char* pattern : {"D2147483647", "F1000", "N100"}) {
    LogCapture log;
    EXPECT_EQ(FormatValue(int64_t{5}, pattern), pattern) << "too many digits: shown as it stands";
    EXPECT_TRUE(log.ContainsError("Format error")) << pattern;
  }
  EXPECT_EQ(FormatValue(int64_t{5}, "D99").size(), 99u);
}

TEST(LogTest, EveryLineOfAMultiLineTextKeepsItsTag) {
  const auto path = std::filesystem::temp_directory_path() / ("df_log_" + std::to_string(::getpid()) + ".log");
  std::filesystem::remove(path);
  ASSERT_TRUE(Log::OpenFile(path.string()));
  Log::SetConsole(false);
  // As SQLite gives its verdict on a damaged file: one finding a line.
  Log::Error("damaged: row 3 missing from index\nrow 9 missing from index\n");
  Log::Info("plain");
  Log::SetConsole(true);
  // Closed before reading, so that buffered lines are in the file.
  Log::CloseFile();
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::filesystem::remove(path);
  // The text ends in a newline, so splitting it leaves an empty third piece, which still gets its
  // tag.
  const std::vector<std::string> expected = {"E damaged: row 3 missing from index", "E row 9 missing from index", "E ",
                                             "I plain"};
  EXPECT_EQ(lines, expected);
}

TEST(Random, RangeStaysInBoundsAndSeedRepeats) {
  Random::Seed(42);
  std::vector<int> a;
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    int v = Random::Range(0, 5);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 5);
    seen.insert(v);
    a.push_back(v);
  }
  // The upper bound is exclusive: five distinct values, all within 0 to 4.
  EXPECT_EQ(seen.size(), 5u);
  Random::Seed(42);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(Random::Range(0, 5), a[i]);
  // An empty range gives its lower bound.
  EXPECT_EQ(Random::Range(3, 3), 3);
  for (int i = 0; i < 1000; ++i) {
    float f = Random::Value();
    ASSERT_GE(f, 0.f);
    ASSERT_LE(f, 1.f);
  }
}

TEST(TimeTest, GameTimeFollowsFramesAndRealTimeTheWallClockWhenGiven) {
  Engine::Reset();
  Engine::Frame(0.25f);
  Engine::Frame(0.25f);
  EXPECT_DOUBLE_EQ(Time::time, 0.5);
  EXPECT_DOUBLE_EQ(Time::realtimeSinceStartup, 0.5) << "a fixed step: real time follows it";
  // The second argument is an absolute reading, not a step: real time becomes 7.0, not 7.5, while
  // game time adds only 0.25.
  Engine::Frame(0.25f, 7.0);  // the app capped a long stall to a quarter second
  EXPECT_DOUBLE_EQ(Time::time, 0.75);
  EXPECT_DOUBLE_EQ(Time::realtimeSinceStartup, 7.0);
  EXPECT_EQ(Time::frameCount, 3);
  Engine::Reset();
}

class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("df_prefs_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    file = (dir / "prefs.json").string();
  }
  void TearDown() override {
    // The store is static and outlives the fixture, so it is closed before its directory goes.
    Prefs::Close();
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
  std::string file;
};

TEST_F(PrefsTest, ValuesSurviveReopenAndNoTemporaryIsLeft) {
  Prefs::Open(file);
  EXPECT_EQ(Prefs::GetInt("LevelCounts", 1), 1);
  Prefs::SetInt("LevelCounts", 5);
  Prefs::SetInt("FirstPlay", 1);
  Prefs::Close();
  // Reopening makes the values below come from the file, not from memory.
  Prefs::Open(file);
  EXPECT_EQ(Prefs::GetInt("LevelCounts", 1), 5);
  EXPECT_TRUE(Prefs::HasKey("FirstPlay"));
  const auto name = std::filesystem::path(file).filename().string();
  // rfind with position 0 matches only at the start, so this finds any name beginning with
  // prefs.json.tmp.
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(file).parent_path()))
    EXPECT_NE(e.path().filename().string().rfind(name + ".tmp", 0), 0u) << "left behind: " << e.path();
}

TEST_F(PrefsTest, UnreadableFileGivesEmptyStoreAndAnError) {
  std::ofstream(file) << "{not json";
  LogCapture log;
  Prefs::Open(file);
  EXPECT_TRUE(log.ContainsError("unreadable"));
  EXPECT_FALSE(Prefs::HasKey("LevelCounts"));
  Prefs::SetInt("LevelCounts", 2);  // the next write replaces the broken file
  Prefs::Close();
  Prefs::Open(file);
  EXPECT_EQ(Prefs::GetInt("LevelCounts"), 2);
}

TEST_F(PrefsTest, AFileThatIsNoRegularFileOrTooBigIsRefusedAtOnce) {
  // Each would block start-up for ever or read until memory runs out.
  const std::function<void()> makers[] = {
      [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
      [&] { std::filesystem::create_symlink("/dev/zero", file); },
      [&] { std::filesystem::create_directory(file); },
      [&] { std::ofstream(file) << "{\"LevelCounts\": 3" << std::string(2 << 20, ' ') << "}"; },
  };
  for (const auto& make : makers) {
    // Removes a symlink itself, not what it points to, and a directory as readily as a file.
    std::filesystem::remove_all(file);
    make();
    LogCapture log;
    Prefs::Open(file);
    EXPECT_TRUE(log.ContainsError("Preferences file is unreadable"));
    EXPECT_FALSE(Prefs::HasKey("LevelCounts"));
    Prefs::Close();
  }
}

TEST_F(PrefsTest, ValuesThatAreNotIntegersAreDroppedWithAnError) {
  struct Case {
    const char* json;
    bool kept;
    int32_t value;
  };
  const Case cases[] = {
      {R"({"LevelCounts": 7})", true, 7},
      {R"({"LevelCounts": -2147483648})", true, INT32_MIN},
      {R"({"LevelCounts": 4294967297})", false, 0},  // would wrap to 1
      {R"({"LevelCounts": -2147483649})", false, 0},
      {R"({"LevelCounts": 1.5})", false, 0},
      {R"({"LevelCounts": "3"})", false, 0},
  };
  for (auto& c : cases) {
    std::ofstream(file, std::ios::trunc) << c.json;
    LogCapture log;
    Prefs::Open(file);
    EXPECT_EQ(Prefs::HasKey("LevelCounts"), c.kept) << c.json;
    // The default of -1 is no case's value, so a dropped entry can't be mistaken for a stored one.
    EXPECT_EQ(Prefs::GetInt("LevelCounts", -1), c.kept ? c.value : -1) << c.json;
    EXPECT_EQ(log.ErrorCount(), c.kept ? 0 : 1) << c.json;
  }
}

}  // namespace
}  // namespace df
