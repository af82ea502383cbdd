// The --analytics provider: one JSON object per provider call, every parameter by its declared
// name in declared order, on the file as soon as the call returns.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "analytics_fixture.h"
#include "engine/core/Log.h"
#include "services/AnalyticsJsonLinesProvider.h"
#include "support/WayIn.h"

namespace df {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using Ordered = nlohmann::ordered_json;

// Checks the JSON-lines analytics output at three levels: through AnalyticsService, on a provider
// built directly, and from a whole run of the game program. Each test names a file in a temporary
// folder owned by the fixture, makes events happen, then reads the file back with ReadLines and
// compares parsed objects or raw text. A provider has to be registered before StartService,
// because the Initialize event is expected as the first line.
std::vector<std::string> ReadLines(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

/// The member names of one line, in the order written.
std::vector<std::string> Keys(const Ordered& j) {
  // An ordered_json object keeps insertion order, so parsing preserves the order on the file; the
  // default json type sorts its keys and would hide a wrong order.
  std::vector<std::string> out;
  for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
  return out;
}

class AnalyticsFileTest : public test::AnalyticsTest {
 protected:
  void SetUp() override {
    AnalyticsTest::SetUp();
    // Process id plus test name keep test programs running side by side, and the tests within one,
    // out of each other's files.
    _dir = fs::temp_directory_path() / ("df_analytics_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that died before TearDown may have left a folder of the same name, and events are
    // appended, so old lines would break the counts.
    fs::remove_all(_dir);
    fs::create_directories(_dir);
  }
  void TearDown() override {
    AnalyticsTest::TearDown();
    fs::remove_all(_dir);
  }
  fs::path File(const std::string& name) const { return _dir / name; }

 private:
  fs::path _dir;
};

TEST_F(AnalyticsFileTest, EveryForwardedEventIsOneLineWithDeclaredParameterNames) {
  const fs::path file = File("events.jsonl");
  ASSERT_TRUE(AnalyticsService::AddJsonLinesProvider(file.string()));
  StartService();
  AnalyticsService::isInternet = true;
  AnalyticsService::LevelStart("normal", "level_7", 7, "new_game");
  AnalyticsService::LevelSkip("normal", "level_7");
  AnalyticsService::LevelFinish("normal", 1, 42, "win", 2, "level_7", 6, "repeat_game", 1);
  AnalyticsService::LevelErrorSkipFinish("level_7", "crash");
  AnalyticsService::TutorialStep("draw \"line\"\n", 2);
  AnalyticsService::TutorialFinish();
  AnalyticsService::LevelCompleteCount(4);  // filtered out before any provider
  AnalyticsService::LevelCompleteCount(5);
  AnalyticsService::RateUs("after_12_levels", 0);
  AnalyticsService::VideoAdsStared("rewarded", "add_key_hint2", "shown");
  AnalyticsService::VideoAdsWatch("daily_reward_x2", "rewarded", "net", "watched", 3);
  Frames(65);

  // Read while the provider is still open: each event must already be on the file.
  std::vector<Ordered> lines;
  for (const auto& text : ReadLines(file)) lines.push_back(Ordered::parse(text));
  struct Expected {
    const char* event;
    std::vector<std::string> keys;
  } expected[] = {
      {"Initialize", {}},
      {"LevelStart", {"diff", "levelName", "levelNumber", "startType"}},
      {"LevelSkip", {"diff", "levelName"}},
      {"LevelFinish",
       {"diff", "progress", "time", "result", "mistakes", "levelName", "levelNumber", "startType", "hint"}},
      {"LevelErrorSkipFinish", {"levelName", "reason"}},
      {"TutorialStep", {"stepName", "stepIndex"}},
      {"TutorialFinish", {}},
      {"LevelCompleteCount", {"count"}},
      {"RateUs", {"showReason", "rateResult"}},
      {"VideoAdsStared", {"adType", "placement", "result", "connection"}},
      {"VideoAdsWatch", {"source", "adType", "network", "result", "connection"}},
  };
  // Fatal on a mismatch, since the loop below indexes lines by the positions in expected.
  ASSERT_EQ(lines.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].event);
    // The table lists parameters only; the event name must come first, so LevelSkip is checked as
    // event, diff, levelName.
    std::vector<std::string> keys{"event"};
    keys.insert(keys.end(), expected[i].keys.begin(), expected[i].keys.end());
    EXPECT_EQ(lines[i]["event"], expected[i].event);
    EXPECT_EQ(Keys(lines[i]), keys);
  }
  // dump() writes without spaces, so this pins order, values and number types but not the
  // provider's own spacing.
  EXPECT_EQ(lines[3].dump(), R"({"event":"LevelFinish","diff":"normal","progress":1,"time":42,"result":"win",)"
                             R"("mistakes":2,"levelName":"level_7","levelNumber":6,"startType":"repeat_game","hint":1})");
  // The newline has to be escaped in the file: a raw one would have split the event over two lines
  // for ReadLines.
  EXPECT_EQ(lines[5]["stepName"], "draw \"line\"\n");
  EXPECT_EQ(lines[7]["count"], 5);
  EXPECT_EQ(lines[9]["connection"], true);
  EXPECT_EQ(lines[10]["source"], "daily_reward_x2");
}

TEST_F(AnalyticsFileTest, ProvidersAppendToAnExistingFile) {
  const fs::path file = File("events.jsonl");
  // The temporary stream closes at the end of the statement, so the line is on the file before the
  // provider opens it.
  std::ofstream(file) << "{\"event\": \"Earlier\"}\n";
  {
    JsonLinesAnalyticsProvider p(file.string());
    ASSERT_TRUE(p.IsOpen());
    p.LevelCompleteCount(10);
  }
  EXPECT_THAT(ReadLines(file), ElementsAre("{\"event\": \"Earlier\"}", "{\"event\": \"LevelCompleteCount\", \"count\": 10}"));
}

TEST_F(AnalyticsFileTest, UnwritableFileIsReportedAndAddsNoProvider) {
  // Opening a file does not create its parent folder, so this path cannot be opened.
  const fs::path file = File("no_such_folder") / "events.jsonl";
  LogCapture log;
  EXPECT_FALSE(AnalyticsService::AddJsonLinesProvider(file.string()));
  EXPECT_TRUE(log.ContainsError(file.string()));
  AddRecorder();
  EXPECT_EQ(StartService()->ProviderCount(), 1u);
}

TEST_F(AnalyticsFileTest, GameAcceptsTheAnalyticsFlag) {
  const fs::path file = File("game.jsonl");
  // GameFrames(30) asks for 112 + 30 = 142 frames, enough to pass the loading scene and run 30 in
  // the game scene.
  std::string cmd = std::string(DF_TEST_BIN_DIR) + "/doodlefix --headless --play " + df::test::GameFrames(30) + " --data-dir '" +
                    File("data").string() + "' --analytics '" + file.string() + "' >/dev/null 2>&1";
  int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The provider starts with the scene and the first level load is reported, one object a line.
  std::vector<std::string> events;
  for (const auto& line : ReadLines(file)) {
    // Without exceptions a bad line comes back discarded, which lets the failure message show its
    // text.
    Ordered j = Ordered::parse(line, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << line;
    events.push_back(j.value("event", ""));
    if (events.back() == "LevelStart") {
      EXPECT_EQ(j["startType"], "new_game");
    }
  }
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), "Initialize");
  EXPECT_NE(std::find(events.begin(), events.end(), "LevelStart"), events.end());
}

}  // namespace
}  // namespace df
