// The game binary as a player or CI starts it: exit codes, the log file, the data folder.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "support/RawAudio.h"
#include "support/Shell.h"
#include "support/WayIn.h"

namespace {
namespace fs = std::filesystem;

using df::test::Quote;
using df::test::RunResult;

// env is pasted in front of the command, so it may hold variable assignments, a wrapper program,
// or a whole shell command that ends in a semicolon.
RunResult Game(const std::string& args, const std::string& env = "") {
  return df::test::Shell(env + " " + Quote(std::string(DF_TEST_BIN_DIR) + "/doodlefix") + " " + args);
}

// A missing file reads as empty text, so tests that look for a line in a log fail with an empty
// message rather than an exception.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// field -> value of one record of a user.db table, read with plain SQL.
std::map<std::string, std::string> Record(const fs::path& db, const std::string& table, int id) {
  // The map stays empty when the file, the table or the record is missing. Looking up a field then
  // gives an empty string, which fails the comparisons in the tests.
  std::map<std::string, std::string> out;
  sqlite3* h = nullptr;
  // Opening read-only never creates the file, so the check cannot itself make the database it
  // looks for.
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    // SQL cannot bind a table name, so it is joined into the text; only the id is a parameter.
    std::string sql = "SELECT field, value FROM " + table + " WHERE id = ?";
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
      // Parameters count from 1, while the columns read below count from 0.
      sqlite3_bind_int(st, 1, id);
      while (sqlite3_step(st) == SQLITE_ROW)
        out[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] =
            reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    }
    // The statement must be finalized before the connection is closed, or the close is refused as
    // busy. After a failed prepare the pointer is null, which finalize accepts.
    sqlite3_finalize(st);
  }
  // SQLite can hand out a handle even when opening fails, so the close stands outside the success
  // branch.
  sqlite3_close(h);
  return out;
}

// Expected values come from the shipped settings, so changing a start count or the play order
// there does not need an edit in these tests.
nlohmann::json ShippedSettings() {
  return nlohmann::json::parse(ReadFile(fs::path(DF_SOURCE_ASSETS) / "Settings/GameSettings.json"));
}

// Each test gets an empty folder of its own for data, logs and assets, so the player starts new
// unless the test itself runs the game twice.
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
  // The count must equal the number given to --frames, so a run that stops a frame early or late
  // fails.
  EXPECT_NE(text.find("I Quit after 120 frames"), std::string::npos) << text;
  // Every line is "I " or "E " and text.
  std::istringstream lines(text);
  // Searching backwards from position 0 can match only at the start of the line, which makes this
  // a prefix test.
  for (std::string line; std::getline(lines, line);)
    EXPECT_TRUE(line.rfind("I ", 0) == 0 || line.rfind("E ", 0) == 0) << line;
}

// On SDL's dummy audio driver the game takes the real mixer path, plays the music through it
// and shuts it down cleanly.
TEST_F(GameRun, DummyAudioDriverOpensTheRealMixer) {
  fs::path log = dir / "game.log";
  RunResult r = Game("--headless --audio-device --frames 120 --data-dir " + Quote(dir / "data") + " --log " + Quote(log),
                     "SDL_AUDIODRIVER=dummy");
  ASSERT_EQ(r.code, 0) << r.output;
  const std::string text = ReadFile(log);
  EXPECT_NE(text.find("I Audio output: SDL_mixer (dummy)"), std::string::npos) << text;
  EXPECT_NE(text.find("1024-sample chunks"), std::string::npos) << text;
  // The newline in front ties the search to the start of a line, so an "E " inside a message does
  // not count as an error.
  EXPECT_EQ(text.find("\nE "), std::string::npos) << text;
}

// A player's windowed run opens the mixer beside its first frames; the menu's music still
// plays after the way in's two seconds (written by SDL's disk driver), and the audio output is
// logged once it is there.
TEST_F(GameRun, AWindowedRunOpensTheMixerInTheBackgroundAndPlaysTheMusic) {
  if (df::test::Shell("command -v xvfb-run").code != 0) GTEST_SKIP() << "needs xvfb-run (a window)";
  fs::path log = dir / "game.log", raw = dir / "audio.raw";
  // The environment text ends in xvfb-run -a, which therefore becomes the program that starts the
  // game, with the SDL variables set for both. The -a option picks a free display number, so
  // parallel runs do not collide.
  RunResult r = Game("--returning-player --frames 180 --data-dir " + Quote(dir / "data") + " --log " + Quote(log),
                     "SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + Quote(raw) + " xvfb-run -a");
  ASSERT_EQ(r.code, 0) << r.output;
  const std::string text = ReadFile(log);
  EXPECT_NE(text.find("I Audio output: SDL_mixer (disk)"), std::string::npos) << text;
  EXPECT_EQ(text.find("\nE "), std::string::npos) << text;
  // The disk driver writes the mixed samples to the file. Looking at their peak shows that music
  // really reached the output, which the log line alone would not prove.
  EXPECT_GT(df::test::PeakOfRawAudio(raw), 1000) << "nothing audible in " << raw;
}

TEST_F(GameRun, BadCommandLinesExitTwoNamingTheFault) {
  // This is well-formed JSON, so the refusal has to come from checking the event and not from
  // parsing. The same file also serves below as an assets path that exists but is not a folder.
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
      {"--headless --frames 5 --data-dir " + Quote(dir / "d") + " --assets " + Quote(dir / "nowhere"), "does not exist"},
      {"--headless --frames 5 --data-dir " + Quote(dir / "d") + " --assets " + Quote(bad), "is not a folder"},
      {"--headless --frames 5 --data-dir " + Quote(dir / "d") + " --assets " + Quote(dir / "empty"), "holds no game assets"},
      {"--check-levels --assets " + Quote(dir / "empty"), "holds no game assets"},
      {"--headless --frames 5 --data-dir " + Quote(dir / "d") + " --script " + Quote(dir), "not a regular file"},
      {"--headless --frames 5 --level 100000", "beyond the play order"},
      {"--headless --frames 5 --screenshot 6:" + Quote(dir / "late.png"), "after the last of --frames 5"},
      {"--screenshot 9:" + Quote(dir / "late.png") + " --headless --frames 8", "frame 9"},
  };
  // The table only holds paths as text, so the empty folder can be made after it, as long as it
  // exists before the first run. "nowhere" and "missing.json" are never created.
  fs::create_directories(dir / "empty");
  // All of these must end with 2 and name the culprit. The last two cases give --frames and
  // --screenshot in opposite orders, so the comparison between them cannot depend on which flag
  // was read first.
  for (const Case& c : cases) {
    RunResult r = Game(c.args);
    EXPECT_EQ(r.code, 2) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.mentions), std::string::npos) << c.args << "\n" << r.output;
  }
}

// Settings that are not a JSON object leave no level to play: a clear refusal, never a crash.
TEST_F(GameRun, SettingsAssetThatCannotBeReadIsRefusedAtStart) {
  const fs::path assets = dir / "assets";
  fs::copy(DF_SOURCE_ASSETS, assets, fs::copy_options::recursive);
  // The four texts are broken syntax, valid JSON that is an array, valid JSON that is null, and an
  // empty file. All must end in the same refusal.
  for (const char* text : {"{", "[]", "null", ""}) {
    SCOPED_TRACE(text);
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the game starts.
    std::ofstream(assets / "Settings/GameSettings.json", std::ios::trunc) << text;
    for (const char* mode : {"--headless --frames 5", "--check-levels"}) {
      RunResult r = Game(std::string(mode) + " --data-dir " + Quote(dir / "d") + " --assets " + Quote(assets));
      EXPECT_EQ(r.code, 2) << mode << "\n" << r.output;
      EXPECT_NE(r.output.find("GameSettings.json cannot be read"), std::string::npos) << mode << "\n" << r.output;
    }
  }
}

// A data folder that became read-only: the game plays on with saving off and says so, whether
// the lock file of an earlier run is there to be locked or not, and the file stays as it was.
TEST_F(GameRun, ReadOnlyDataFolderPlaysOnWithSavingOff) {
  const fs::path data = dir / "data";
  // A normal run first leaves a database and a lock file behind; once the folder is read-only the
  // game could not create them.
  ASSERT_EQ(Game("--headless " + df::test::GameFrames(30) + " --data-dir " + Quote(data)).code, 0);
  const std::string before = ReadFile(data / "user.db");
  // root writes through permissions: a read-only bind mount in a mount namespace of its own.
  const bool root = ::geteuid() == 0;
  // Making a mount namespace can be forbidden even to root, as in many containers, so it is tried
  // with a harmless command first.
  if (root && df::test::Shell("unshare -m true").code != 0) GTEST_SKIP() << "no mount namespace for a read-only folder";
  // The pass with the lock file has to come first, because the other one deletes it and a
  // read-only run cannot bring it back.
  for (bool withLock : {true, false}) {
    SCOPED_TRACE(withLock ? "lock file there" : "no lock file");
    if (!withLock) fs::remove(data / "game.lock");
    const fs::path log = dir / (withLock ? "with.log" : "without.log");
    const std::string game = Quote(std::string(DF_TEST_BIN_DIR) + "/doodlefix") + " --headless " +
                             df::test::GameFrames(200) + " --data-dir " + Quote(data) + " --log " + Quote(log);
    RunResult r;
    if (root) {
      // The folder is bound onto itself because only a mount point can be remounted read-only. The
      // mount belongs to the namespace of this shell and ends with it, so the folder is writable
      // again for the next pass and the tear-down.
      r = df::test::Shell("unshare -m sh -c " + Quote("mount --bind " + Quote(data) + " " + Quote(data) +
                                                      " && mount -o remount,bind,ro " + Quote(data) + " && " + game));
    } else {
      // The execute right stays, since without it the files inside could not even be opened for
      // reading.
      fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec);
      r = df::test::Shell(game);
      // The rights are given back before any check, so the next pass can delete the lock file and
      // the tear-down can empty the folder.
      fs::permissions(data, fs::perms::owner_all);
    }
    EXPECT_EQ(r.code, 0) << r.output;
    const std::string lines = ReadFile(log);
    EXPECT_NE(lines.find("data' is read-only"), std::string::npos) << lines;
    EXPECT_NE(lines.find("progress is not saved"), std::string::npos) << lines;
    // The contents are compared inside EXPECT_TRUE so that a failure does not print two binary
    // databases.
    EXPECT_TRUE(ReadFile(data / "user.db") == before);
  }
}

TEST_F(GameRun, WithoutSeedEveryRunDrawsItsOwnAndLogsIt) {
  auto seedOf = [&](const std::string& extra) {
    fs::path log = dir / "seed.log";
    // The old log is removed first, so a run that writes none yields "none" and not the seed of
    // the run before.
    fs::remove(log);
    RunResult r = Game("--headless --frames 2 --data-dir " + Quote(dir / "data") + " --log " + Quote(log) + extra);
    EXPECT_EQ(r.code, 0) << r.output;
    std::istringstream lines(ReadFile(log));
    // The prefix "I Seed " is seven characters long, so cutting there turns "I Seed 7" into "7".
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("I Seed ", 0) == 0) return line.substr(7);
    return std::string("none");
  };
  EXPECT_EQ(seedOf(" --seed 7"), "7");
  const std::string a = seedOf(""), b = seedOf("");
  // Without this check, one run that logged no seed and one that did would still count as
  // different.
  EXPECT_NE(a, "none");
  EXPECT_NE(a, b) << "two runs without --seed";
}

TEST_F(GameRun, UnderAnOpenUmaskTheDataFolderAndFilesStayPrivate) {
  // Neither "xdg" nor "deep" exists yet, so the game has to make both, and the rights of the
  // parent folder are tested as well.
  fs::path data = dir / "xdg/deep", log = dir / "game.log", events = dir / "events.jsonl";
  // The semicolon makes umask a command of its own in the same shell, and the game started after
  // it inherits the open mask. Private rights must then come from the game itself.
  RunResult r = Game("--headless --frames 30 --data-dir " + Quote(data) + " --log " + Quote(log) + " --analytics " +
                     Quote(events), "umask 000;");
  ASSERT_EQ(r.code, 0) << r.output;
  // The mask keeps the nine read, write and execute bits and drops the set-id and sticky bits,
  // which a file system may add by itself.
  auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
  EXPECT_EQ(mode(dir / "xdg"), fs::perms::owner_all);
  EXPECT_EQ(mode(data), fs::perms::owner_all);
  EXPECT_EQ(mode(log), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(mode(events), fs::perms::owner_read | fs::perms::owner_write);
  // Files in the data folder are held to a looser rule: only writing by group and others is ruled
  // out, so 0644 passes and 0666 fails. The folder's own 0700 already keeps other users from
  // reaching them.
  for (const auto& e : fs::directory_iterator(data))
    EXPECT_EQ(mode(e.path()) & (fs::perms::group_write | fs::perms::others_write), fs::perms::none) << e.path();
}

TEST_F(GameRun, ALogFileThatCannotBeWrittenIsToldOnceOnStandardError) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  // Opening /dev/full works, but each write to it fails as if the disk were full, so the fault
  // shows only once the log is being written.
  RunResult r = Game("--headless --frames 30 --data-dir " + Quote(dir / "data") + " --log /dev/full");
  // Losing the log must not fail the run, so the exit code stays 0.
  EXPECT_EQ(r.code, 0) << r.output;
  const std::string told = "cannot write the log file '/dev/full'";
  const size_t first = r.output.find(told);
  EXPECT_NE(first, std::string::npos) << r.output;
  // The second search starts one character after the first hit, so it finds only a repetition of
  // the message.
  EXPECT_EQ(r.output.find(told, first + 1), std::string::npos) << "once, not per line";
}

// The start-up timing run: no timed way-in screens, quits on the first frame that takes input
// (the menu, with the loading cover gone) and says when that was.
TEST_F(GameRun, StartupTimeQuitsAtTheFirstFrameThatTakesInput) {
  fs::path log = dir / "game.log";
  RunResult r = Game("--headless --startup-time --data-dir " + Quote(dir / "data") + " --log " + Quote(log));
  ASSERT_EQ(r.code, 0) << r.output;
  std::smatch m;
  // The three groups are the frame that first took input, the shared libraries and the threads.
  // The times are matched but not captured, since they differ from machine to machine.
  const std::regex line(R"(Start-up: first frame [0-9.]+ ms, first frame taking input [0-9.]+ ms \(frame ([0-9]+)\); ([0-9]+) shared libraries, ([0-9]+) threads)");
  // The test has to stop here without a match, because the groups are turned into numbers below.
  // They point into r.output, which must stay unchanged until then.
  ASSERT_TRUE(std::regex_search(r.output, m, line)) << r.output;
  const int frame = std::stoi(m[1]);
  EXPECT_GT(std::stoi(m[2]), 0);
  EXPECT_GT(std::stoi(m[3]), 0);
  const std::string text = ReadFile(log);
  // The log must name the same frame as the printed line, so the two reports cannot drift apart.
  EXPECT_NE(text.find("I Start-up timed after " + std::to_string(frame) + " frames"), std::string::npos) << text;
  EXPECT_NE(text.find("UserInfo: returning player"), std::string::npos) << "no consent panels";
  // Without the notice's second and the bar's fifty frames the menu comes within a few dozen.
  EXPECT_LT(frame, 40) << text;
}

TEST_F(GameRun, HelpListsEveryFlag) {
  RunResult r = Game("--help");
  ASSERT_EQ(r.code, 0);
  // The list is kept by hand, so a new flag is checked only once it is added here.
  for (const char* flag : {"--headless", "--frames", "--fixed-dt", "--data-dir", "--assets", "--log", "--script",
                           "--seed", "--analytics", "--level", "--returning-player", "--startup-time", "--language", "--check-levels", "--help"})
    EXPECT_NE(r.output.find(flag), std::string::npos) << flag;
}

TEST_F(GameRun, FirstStartInitialisesThePlayerOnceAndKeepsIt) {
  fs::path data = dir / "data";
  // The variables that could override LANG are emptied, so the locale of the machine running the
  // test cannot decide the player's language.
  const std::string env = "env LC_ALL= LC_MESSAGES= LANGUAGE= LANG=de_DE.UTF-8";
  RunResult first = Game("--headless " + df::test::GameFrames(30) + " --data-dir " + Quote(data), env);
  ASSERT_EQ(first.code, 0) << first.output;
  ASSERT_TRUE(fs::exists(data / "user.db"));
  auto settings = ShippedSettings();
  auto user = Record(data / "user.db", "User", 1);
  EXPECT_EQ(user["firstInitDone"], "True");
  // The database stores each value as text, so the numbers from the settings are converted before
  // comparing. Truth values are stored as "True".
  EXPECT_EQ(user["keyCount"], std::to_string(settings["keyCountOnStart"].get<int>()));
  EXPECT_EQ(user["hintCount"], std::to_string(settings["startHintCount"].get<int>()));
  EXPECT_EQ(user["lastLoadedLevel"], "1");
  EXPECT_EQ(user["isMusic"], "True");
  EXPECT_EQ(user["isSound"], "True");
  EXPECT_EQ(user["isVibration"], "True");
  EXPECT_EQ(user["language"], "German");
  // The id has no value known beforehand, so only its presence is checked.
  EXPECT_FALSE(Record(data / "user.db", "UserDevice", 1)["deviceId"].empty());

  // A second start finds the player and does not initialise again.
  RunResult second = Game("--headless " + df::test::GameFrames(30) + " --data-dir " + Quote(data), "env LANG=fr_FR.UTF-8");
  ASSERT_EQ(second.code, 0) << second.output;
  auto again = Record(data / "user.db", "User", 1);
  // Stored dates are read back to the millisecond, so only the digits beyond it may change.
  EXPECT_NEAR(std::stod(again["tableCreateTime"]), std::stod(user["tableCreateTime"]), 0.001);
  // The second start ran under a French locale, so a repeated initialisation would have changed
  // the language. German shows that the stored player was kept.
  EXPECT_EQ(again["language"], "German");
  EXPECT_EQ(again["keyCount"], user["keyCount"]);
}

TEST_F(GameRun, AnalyticsFileGetsOneJsonObjectPerEvent) {
  fs::path data = dir / "data", events = dir / "events.jsonl";
  RunResult r = Game("--headless --play " + df::test::GameFrames(30) + " --data-dir " + Quote(data) + " --analytics " + Quote(events));
  ASSERT_EQ(r.code, 0) << r.output;
  std::istringstream lines(ReadFile(events));
  std::vector<std::string> names;
  for (std::string line; std::getline(lines, line);) {
    // With exceptions turned off, a broken line gives a discarded value that is not an object, so
    // the assertion below fails and prints that line.
    auto j = nlohmann::json::parse(line, nullptr, false);
    ASSERT_TRUE(j.is_object()) << line;
    // An event without a name is recorded as an empty string and does not stop the loop.
    names.push_back(j.value("event", ""));
  }
  // The first level's start, and the report of the level left open at quit.
  EXPECT_NE(std::find(names.begin(), names.end(), "LevelStart"), names.end()) << ReadFile(events);
  EXPECT_NE(std::find(names.begin(), names.end(), "LevelFinish"), names.end()) << ReadFile(events);
}

// A designer opens the level being made: it comes first, on a throw-away player unless a data
// folder is named.
TEST_F(GameRun, LevelFlagStartsThereOnAThrowAwayPlayerUnlessADataFolderIsGiven) {
  const auto order = ShippedSettings()["levelOrders"];
  ASSERT_GE(order.size(), 3u);
  // The last level but one is used, counted from 1: with ten levels n is 9 and its asset is
  // order[8]. Having at least three levels keeps n above 1, where a new player would start without
  // the flag.
  const int n = static_cast<int>(order.size()) - 1;
  char name[32];
  std::snprintf(name, sizeof name, "Level%04d", order[static_cast<size_t>(n - 1)].get<int>());
  const fs::path log = dir / "game.log";
  RunResult r = Game("--headless " + df::test::GameFrames(20) + " --level " + std::to_string(n) + " --log " + Quote(log));
  ASSERT_EQ(r.code, 0) << r.output;
  std::string text = ReadFile(log);
  EXPECT_NE(text.find(std::string("I Load level ") + name), std::string::npos) << text;
  const auto at = text.find("I Data folder ");
  ASSERT_NE(at, std::string::npos) << text;
  // The prefix "I Data folder " is 14 characters long, so the path runs from there to the end of
  // the line, and the length leaves out both the prefix and the newline.
  const fs::path temp = text.substr(at + 14, text.find('\n', at) - at - 14);
  EXPECT_NE(temp.string().find("doodlefix-level-"), std::string::npos) << temp;
  // The folder's path can be learned only from the log, as the game chose it, and the check is
  // valid because the run has already ended.
  EXPECT_FALSE(fs::exists(temp)) << "the throw-away data folder is removed at quit";

  const fs::path data = dir / "data";
  r = Game("--headless " + df::test::GameFrames(20) + " --level " + std::to_string(n) + " --data-dir " + Quote(data));
  ASSERT_EQ(r.code, 0) << r.output;
  // With a folder named, the database survives the run and must hold n as the level last loaded,
  // so the flag changes the stored progress of that player.
  EXPECT_EQ(Record(data / "user.db", "User", 1)["lastLoadedLevel"], std::to_string(n)) << "a named folder is the player's";
}

TEST_F(GameRun, ShippedLevelsPassTheChecker) {
  RunResult r = Game("--check-levels");
  EXPECT_EQ(r.code, 0) << r.output;
  // The search alone would also accept "10 errors", so the exit code above has to be checked along
  // with it.
  EXPECT_NE(r.output.find("0 errors"), std::string::npos) << r.output;
}

}  // namespace
