// Start-up cost of the player database: opening user.db and loading the four tables, with
// 10,000 completed-level records in the file.
#include <benchmark/benchmark.h>

#include <memory>

#include "gameplay/GameSettings.h"
#include "persistence/SQLiteDB2.h"
#include "persistence/SQLiteQuery2.h"
#include "persistence/UserCompleteLevelTable.h"
#include "persistence/UserDBManager.h"
#include "persistence/UserDeviceTable.h"
#include "persistence/UserHelpLevelTable.h"
#include "persistence/UserTable.h"
#include "platform/Platform.h"
#include "platform/fakes/FakeAppInfo.h"

namespace {

using namespace df;

// Building one of these is the whole measured load and destroying it the close, so the timed loop
// needs nothing but a Tables per iteration. The unique_ptrs own the tables; UserDBManager only
// gets raw pointers to two of them.
struct Tables {
  std::shared_ptr<SQLiteDB2> db = std::make_shared<SQLiteDB2>();
  std::unique_ptr<UserDeviceTable> device;
  std::unique_ptr<UserTable> user;
  std::unique_ptr<UserCompleteLevelTable> levels;
  std::unique_ptr<UserHelpLevelTable> help;

  explicit Tables(const std::string& path) {
    db->Open(path, true);
    device = UserDeviceTable::Create(db);
    // Set before the next table is created, so that anything UserTable::Create runs can already
    // reach the device table.
    UserDBManager::userDevice = device.get();
    user = UserTable::Create(db);
    UserDBManager::user = user.get();
    levels = UserCompleteLevelTable::Create(db);
    help = UserHelpLevelTable::Create(db);
  }
  // The shared pointers are cleared first, so UserDBManager never points at a freed table. The
  // tables then go in reverse order of creation, and the file closes after the last of them.
  ~Tables() {
    UserDBManager::user = nullptr;
    UserDBManager::userDevice = nullptr;
    help.reset();
    levels.reset();
    user.reset();
    device.reset();
    db->Close();
  }
};

void BM_LoadFourTablesWith10000CompletedLevels(benchmark::State& state) {
  auto fake = std::make_unique<FakeAppInfo>();
  // Read before the move below, which leaves `fake` null.
  const std::string path = fake->dataPath + "/user.db";
  Platform::Install(std::move(fake));
  GameSettings::SetInstance(std::make_shared<GameSettings>());
  {
    // The inner scope closes the filled file before timing starts, so each iteration opens it
    // anew.
    Tables t(path);
    t.db->BeginTransaction();  // one commit for the whole fill
    for (int level = 1; level <= 10'000; ++level) t.levels->SetCompleteLevel(level, 12.5f, "");
    t.help->AddHelp(4);
    t.db->EndTransaction();
  }
  for (auto _ : state) {
    Tables t(path);
    // The fill wrote levels 1 to 10,000 once each, so another count means the time would be for a
    // different load.
    if (t.levels->Count() != 10'000) state.SkipWithError("the levels did not load");
    benchmark::DoNotOptimize(t.levels->Count());
  }
  // By now the last iteration's Tables is gone, so settings and platform outlive the tables.
  GameSettings::ResetInstance();
  Platform::ResetAll();
}
BENCHMARK(BM_LoadFourTablesWith10000CompletedLevels)->Unit(benchmark::kMillisecond);

// The start-up's structural check of the same file: the quick one against the full one,
// which also compares every index with its table.
void BM_CheckFileWith10000CompletedLevels(benchmark::State& state, const char* pragma) {
  auto fake = std::make_unique<FakeAppInfo>();
  const std::string path = fake->dataPath + "/user.db";
  Platform::Install(std::move(fake));
  GameSettings::SetInstance(std::make_shared<GameSettings>());
  {
    Tables t(path);
    t.db->BeginTransaction();
    for (int level = 1; level <= 10'000; ++level) t.levels->SetCompleteLevel(level, 12.5f, "");
    t.db->EndTransaction();
  }
  for (auto _ : state) {
    SQLiteDB2 db;
    db.OpenReadOnly(path);
    auto q = db.Query(pragma);
    while (q->Step()) benchmark::DoNotOptimize(q->GetString(q->Names().at(0)));
    // The query is let go before the close, because SQLite does not fully close a connection while
    // a statement on it is still open.
    q->Release();
    db.Close();
  }
  GameSettings::ResetInstance();
  Platform::ResetAll();
}
BENCHMARK_CAPTURE(BM_CheckFileWith10000CompletedLevels, quick, "PRAGMA quick_check")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CheckFileWith10000CompletedLevels, full, "PRAGMA integrity_check")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
