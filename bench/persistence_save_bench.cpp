// One Save() of one changed field of the player record, against a plain SQLite UPDATE of one
// row in its own transaction on the same file with the same settings (rollback journal,
// synchronous FULL). The ratio of the two is the cost of the table layer.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>

#include "gameplay/GameSettings.h"
#include "persistence/SQLiteDB2.h"
#include "persistence/UserDBManager.h"
#include "persistence/UserDeviceTable.h"
#include "persistence/UserTable.h"
#include "platform/Platform.h"
#include "platform/fakes/FakeAppInfo.h"

namespace {

using namespace df;

struct PlayerFile {
  std::shared_ptr<SQLiteDB2> db = std::make_shared<SQLiteDB2>();
  std::unique_ptr<UserDeviceTable> device;
  std::unique_ptr<UserTable> user;
  FakeAppInfo* app = nullptr;

  PlayerFile() {
    auto fake = std::make_unique<FakeAppInfo>();
    app = fake.get();
    Platform::Install(std::move(fake));
    GameSettings::SetInstance(std::make_shared<GameSettings>());
    db->Open(Path(), true);
    device = UserDeviceTable::Create(db);
    UserDBManager::userDevice = device.get();
    user = UserTable::Create(db);
    UserDBManager::user = user.get();
  }
  ~PlayerFile() {
    UserDBManager::user = nullptr;
    UserDBManager::userDevice = nullptr;
    user.reset();
    device.reset();
    db->Close();
    GameSettings::ResetInstance();
    Platform::ResetAll();
  }
  std::string Path() const { return app->dataPath + "/user.db"; }
};

void BM_SaveOneChangedField(benchmark::State& state) {
  PlayerFile file;
  UserRecord* u = file.user->Current();
  int32_t keys = 0;
  for (auto _ : state) {
    u->keyCount = SafeInt(++keys);
    u->Save();
  }
}
BENCHMARK(BM_SaveOneChangedField)->Unit(benchmark::kMicrosecond);

void BM_SaveOneChangedProtectedField(benchmark::State& state) {
  PlayerFile file;
  UserRecord* u = file.user->Current();
  for (auto _ : state) {
    u->isMusic = !u->isMusic;  // the field row and its hash row
    u->Save();
  }
}
BENCHMARK(BM_SaveOneChangedProtectedField)->Unit(benchmark::kMicrosecond);

void BM_PlainSqliteUpdateInItsOwnTransaction(benchmark::State& state) {
  PlayerFile file;  // the same rows to update
  sqlite3* raw = nullptr;
  sqlite3_open_v2(file.Path().c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_exec(raw, "PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
  sqlite3_stmt* update = nullptr;
  sqlite3_prepare_v2(raw, "UPDATE \"User\" SET value = ? WHERE id = ? AND field = ?", -1, &update, nullptr);
  int keys = 0;
  for (auto _ : state) {
    sqlite3_exec(raw, "BEGIN TRANSACTION", nullptr, nullptr, nullptr);
    std::string text = std::to_string(++keys);
    sqlite3_bind_text(update, 1, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(update, 2, 1);
    sqlite3_bind_text(update, 3, "keyCount", -1, SQLITE_STATIC);
    if (sqlite3_step(update) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(raw));
    sqlite3_reset(update);
    sqlite3_exec(raw, "COMMIT TRANSACTION", nullptr, nullptr, nullptr);
  }
  sqlite3_finalize(update);
  sqlite3_close(raw);
}
BENCHMARK(BM_PlainSqliteUpdateInItsOwnTransaction)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
