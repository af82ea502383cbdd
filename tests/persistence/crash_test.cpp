// A committed save survives the process being killed at any moment. The test re-runs its own
// binary as a child that saves in a loop and reports every save that returned; the parent
// kills it with SIGKILL at random moments, or the child kills itself right between the two
// writes of a win (the player's count and the level's row) or at a given write of a page to
// the file, and the parent starts again on the file after each kill.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "DbFixture.h"
#include "WriteTrap.h"
#include "persistence/SQLiteDB2.h"
#include "persistence/UserCompleteLevelTable.h"
#include "persistence/UserDeviceTable.h"
#include "persistence/UserHelpLevelTable.h"
#include "persistence/UserTable.h"

namespace df::test {
namespace {

constexpr const char* kDirEnv = "DF_CRASH_DATA_DIR";
constexpr const char* kFdEnv = "DF_CRASH_ACK_FD";
// Set: the child stops inside its N-th win, once one table is written and before the other is.
constexpr const char* kStopEnv = "DF_CRASH_STOP_IN_WIN";
// Set: the child kills itself just before its N-th write of a page to user.db, while a save's
// journal is on disk and its pages are half written.
constexpr const char* kPageEnv = "DF_CRASH_KILL_AT_PAGE";
constexpr int32_t kFirstLevel = 1000;

class CrashSafety : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (const char* dir = std::getenv(kDirEnv)) App().dataPath = dir;
    // Every win of the child is the next level of the play order, so each one advances the
    // count: the count must always equal the number of completed-level rows.
    auto settings = std::make_shared<GameSettings>();
    for (int32_t i = 0; i < 2000; ++i) settings->levelOrders.push_back(kFirstLevel + i);
    GameSettings::SetInstance(settings);
  }
};

// Sends one line such as "k 42" straight to the pipe. No buffer in the process holds it back, so a
// line once written survives the kill.
void Ack(int fd, char kind, int64_t value) {
  std::string line = std::string(1, kind) + " " + std::to_string(value) + "\n";
  if (::write(fd, line.data(), line.size()) < 0) std::_Exit(3);
}

// Watches the rows SQLite writes during one armed win; at the first row of a second table it
// reports 'b' and waits to be killed, so the kill lands between the win's two writes.
struct BetweenWrites {
  int fd = -1;
  bool armed = false;
  std::string firstTable;
};

void OnRowWritten(void* arg, int /*op*/, const char* /*db*/, const char* table, sqlite3_int64 /*rowid*/) {
  auto& watch = *static_cast<BetweenWrites*>(arg);
  if (!watch.armed) return;
  if (watch.firstTable.empty()) {
    watch.firstTable = table;
    return;
  }
  if (watch.firstTable == table) return;
  Ack(watch.fd, 'b', 0);
  for (;;) ::pause();
}

// The child: runs only when the parent starts it.
TEST_F(CrashSafety, DISABLED_ChildSavesUntilKilled) {
  const char* fdText = std::getenv(kFdEnv);
  ASSERT_NE(fdText, nullptr);
  const int fd = std::atoi(fdText);
  std::unique_ptr<WriteTrap> trap;
  if (const char* page = std::getenv(kPageEnv))
    trap = std::make_unique<WriteTrap>([at = std::atoi(page)](int n, const char*) {
      if (n == at) ::raise(SIGKILL);
    });
  ASSERT_TRUE(StartUp());
  const char* stopText = std::getenv(kStopEnv);
  const int64_t stopInWin = stopText ? std::atoll(stopText) : 0;
  BetweenWrites watch;
  watch.fd = fd;
  sqlite3_update_hook(UserDBManager::database->Connection(), OnRowWritten, &watch);
  UserTable& users = *UserDBManager::user;
  for (int64_t i = 0;; ++i) {
    users.AddKey(1);
    Ack(fd, 'k', users.Current()->keyCount.GetValue());
    const int32_t level = kFirstLevel + UserDBManager::userCompleteLevel->Count();
    watch.armed = i + 1 == stopInWin;
    UserDBManager::userCompleteLevel->SetCompleteLevel(level, 0.25f, "");
    watch.armed = false;
    Ack(fd, 'l', level);
    UserDBManager::userHelpLevel->AddHelp(3);
    Ack(fd, 'h', UserDBManager::userHelpLevel->GetHelp(3));
    UserRecord& u = *users.Current();
    u.isMusic = !u.isMusic;  // a protected field: its row and hash row must land together
    u.Save();
    Ack(fd, 'm', u.isMusic);
  }
}

struct Acks {
  int64_t keys = -1, help = -1;
  std::vector<int64_t> levels;
  int count = 0;
  bool between = false;  // the child stopped between the two writes of a win
  void Take(const std::string& line) {
    std::istringstream in(line);
    char kind = 0;
    int64_t v = 0;
    in >> kind >> v;
    ++count;
    if (kind == 'k') keys = v;
    if (kind == 'l') levels.push_back(v);
    if (kind == 'h') help = v;
    if (kind == 'b') between = true;
  }
};

// Reads ack lines until `wanted` arrived or the child stopped between two writes (or EOF when
// wanted < 0); false on a 10 s silence.
bool ReadAcks(int fd, std::string& pending, Acks& acks, int wanted) {
  char buf[4096];
  while (wanted < 0 || (acks.count < wanted && !acks.between)) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10'000) <= 0) return false;
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return wanted < 0;
    pending.append(buf, static_cast<size_t>(n));
    for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
      acks.Take(pending.substr(0, nl));
      pending.erase(0, nl + 1);
    }
  }
  return true;
}

TEST_F(CrashSafety, KilledSaverKeepsEveryReturnedSaveAndPassesItsChecks) {
  const unsigned seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::set<int64_t> allLevels;

  // Three kinds of kill in turn: at a random moment, between the two writes of a win, and at
  // a random page write (the child's first 60 saves write some 400 pages).
  constexpr int kRounds = 60;
  int hotJournals = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const bool killBetween = round % 3 == 1;
    const bool killAtPage = round % 3 == 2;
    const int stopInWin = killBetween ? std::uniform_int_distribution<int>(1, 8)(rng) : 0;
    const int killPage = killAtPage ? std::uniform_int_distribution<int>(1, 400)(rng) : 0;
    SCOPED_TRACE("page " + std::to_string(killPage));
    int pipeFd[2];
    ASSERT_EQ(::pipe(pipeFd), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeFd[0]);
      ::setenv(kDirEnv, App().dataPath.c_str(), 1);
      ::setenv(kFdEnv, std::to_string(pipeFd[1]).c_str(), 1);
      if (stopInWin) ::setenv(kStopEnv, std::to_string(stopInWin).c_str(), 1);
      if (killPage) ::setenv(kPageEnv, std::to_string(killPage).c_str(), 1);
      int devnull = ::open("/dev/null", O_WRONLY);
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
      ::execl(self.c_str(), self.c_str(), "--gtest_filter=CrashSafety.DISABLED_ChildSavesUntilKilled",
              "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
      std::_Exit(127);
    }
    ::close(pipeFd[1]);

    Acks acks;
    std::string pending;
    // Stopping in win 8 takes 29 acks; past 200 the child ran by its stop, and the check below says so.
    const int killAfter = killBetween ? 200 : killAtPage ? -1 : std::uniform_int_distribution<int>(1, 60)(rng);
    const bool gotThem = ReadAcks(pipeFd[0], pending, acks, killAfter);
    // Somewhere inside the next save, not only between two.
    if (!killBetween && !killAtPage)
      std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 4000)(rng)));
    if (!killAtPage) ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!killAtPage) ReadAcks(pipeFd[0], pending, acks, -1);  // what was reported before the kill
    ::close(pipeFd[0]);
    ASSERT_TRUE(gotThem) << "the child stopped reporting saves";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended on its own: " << status;
    if (killBetween) {
      ASSERT_TRUE(acks.between) << "the child never reached the second write of win " << stopInWin;
    }

    // The next start is the first to see the file: any other open would roll its journal back.
    if (std::filesystem::exists(DbPath() + "-journal")) ++hotJournals;
    ASSERT_TRUE(Restart()) << UserDBManager::LastError();
    EXPECT_EQ(RawDb(DbPath()).Scalar("PRAGMA integrity_check"), "ok");
    for (WriteableDBTable2* t : UserDBManager::initedTables) EXPECT_FALSE(t->WasAbuseChange()) << t->TableName();
    UserRecord& u = *UserDBManager::user->Current();
    EXPECT_FALSE(u.isLocalBan);
    if (acks.keys >= 0) {
      EXPECT_GE(u.keyCount.GetValue(), acks.keys);
      EXPECT_LE(u.keyCount.GetValue(), acks.keys + 1) << "at most the save in flight is extra";
    }
    if (acks.help >= 0) {
      EXPECT_GE(UserDBManager::userHelpLevel->GetHelp(3), acks.help);
      EXPECT_LE(UserDBManager::userHelpLevel->GetHelp(3), acks.help + 1);
    }
    for (int64_t level : acks.levels) allLevels.insert(level);
    for (int64_t level : allLevels)
      EXPECT_NE(UserDBManager::userCompleteLevel->GetObjectById<UserCompleteLevelRecord>(static_cast<int32_t>(level)),
                nullptr)
          << "level " << level << " was reported saved";
    // A win stores the count and its row together or not at all.
    EXPECT_EQ(u.levelCompleteCount.GetValue(), UserDBManager::userCompleteLevel->Count());
    UserDBManager::Shutdown();
    UserDBManager::Reset();
  }
  EXPECT_GT(hotJournals, 0) << "no kill landed inside a save's page writes";
}

// A save stopped before any one of its page writes leaves the file half written beside its
// journal; the next start must go on with the file as it was before that save, or after it.
// Each stop is copied out as the kill would leave it, and started on in turn.
TEST_F(CrashSafety, StartsOnTheFileStoppedBeforeAnyPageOfASave) {
  ASSERT_TRUE(StartUp());
  constexpr int kBefore = 40, kInSave = 30;
  for (int i = 0; i < kBefore; ++i) UserDBManager::userCompleteLevel->SetCompleteLevel(kFirstLevel + i, 0.5f, "");
  const std::filesystem::path stops = App().dataPath + "/stops";
  int journals = 0;
  {
    WriteTrap trap([&](int n, const char*) {
      const std::filesystem::path dir = stops / std::to_string(n);
      std::filesystem::create_directories(dir);
      std::filesystem::copy_file(DbPath(), dir / "user.db");
      if (std::filesystem::exists(DbPath() + "-journal")) {
        std::filesystem::copy_file(DbPath() + "-journal", dir / "user.db-journal");
        ++journals;
      }
    });
    ASSERT_TRUE(Restart());
    // One save that spans many pages: a run of wins in one transaction.
    DBTransaction save(*UserDBManager::database);
    for (int i = kBefore; i < kBefore + kInSave; ++i)
      UserDBManager::userCompleteLevel->SetCompleteLevel(kFirstLevel + i, 0.5f, "");
    save.Commit();
    ASSERT_GT(trap.Writes(), 3);
    UserDBManager::Shutdown();
    UserDBManager::Reset();
  }
  ASSERT_GT(journals, 3) << "no stop inside the save's page writes";
  for (const auto& dir : std::filesystem::directory_iterator(stops)) {
    SCOPED_TRACE("stopped before page write " + dir.path().filename().string());
    App().dataPath = dir.path().string();
    const std::string journal = ReadBytes(DbPath() + "-journal");
    ASSERT_TRUE(Restart()) << UserDBManager::LastError();
    for (WriteableDBTable2* t : UserDBManager::initedTables) EXPECT_FALSE(t->WasAbuseChange()) << t->TableName();
    const int32_t rows = UserDBManager::userCompleteLevel->Count();
    EXPECT_TRUE(rows == kBefore || rows == kBefore + kInSave) << rows;
    if (!journal.empty()) {
      EXPECT_EQ(rows, kBefore) << "a hot journal rolls the save back";
    }
    EXPECT_EQ(UserDBManager::user->Current()->levelCompleteCount.GetValue(), rows);
    UserDBManager::Shutdown();
    UserDBManager::Reset();
  }
}

}  // namespace
}  // namespace df::test
