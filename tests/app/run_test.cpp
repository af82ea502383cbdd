// The game binary as a player or CI starts it: exit codes, the log file, the data folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {
namespace fs = std::filesystem;

struct RunResult {
  int code = -1;
  std::string output;  // stdout and stderr
};

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

RunResult Game(const std::string& args) {
  std::string cmd = Quote(std::string(DF_TEST_BIN_DIR) + "/doodlefix") + " " + args + " 2>&1";
  RunResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class GameRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("df_run_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(GameRun, HeadlessFramesThenCleanExitWithLog) {
  fs::path data = dir / "data", log = dir / "game.log";
  RunResult r = Game("--headless --frames 120 --data-dir " + Quote(data) + " --log " + Quote(log));
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_TRUE(fs::is_directory(data));
  std::string text = ReadFile(log);
  EXPECT_NE(text.find("I Quit after 120 frames"), std::string::npos) << text;
  // Every line is "I " or "E " and text.
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    EXPECT_TRUE(line.rfind("I ", 0) == 0 || line.rfind("E ", 0) == 0) << line;
}

TEST_F(GameRun, BadCommandLinesExitTwoNamingTheFault) {
  fs::path bad = dir / "bad.json";
  std::ofstream(bad) << "[{\"frame\": 1, \"type\": \"jump\"}]";
  struct Case {
    std::string args, mentions;
  } cases[] = {
      {"--bogus", "--bogus"},
      {"--frames", "--frames"},
      {"--frames -3", "--frames"},
      {"--seed abc", "--seed"},
      {"--headless --frames 5 --data-dir " + Quote(dir / "d") + " --script " + Quote(dir / "missing.json"),
       "missing.json"},
      {"--headless --frames 5 --data-dir " + Quote(dir / "d") + " --script " + Quote(bad), "bad.json"},
      {"--headless --frames 5 --data-dir " + Quote(dir / "d") + " --assets " + Quote(dir / "nowhere"), "nowhere"},
  };
  for (const Case& c : cases) {
    RunResult r = Game(c.args);
    EXPECT_EQ(r.code, 2) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.mentions), std::string::npos) << c.args << "\n" << r.output;
  }
}

TEST_F(GameRun, HelpListsEveryFlag) {
  RunResult r = Game("--help");
  ASSERT_EQ(r.code, 0);
  for (const char* flag : {"--headless", "--frames", "--fixed-dt", "--data-dir", "--assets", "--log", "--script",
                           "--seed", "--analytics", "--check-levels", "--help"})
    EXPECT_NE(r.output.find(flag), std::string::npos) << flag;
}

}  // namespace
