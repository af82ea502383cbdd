#pragma once
// Shared set-up of the persistence tests: a fake device with its own data folder, known game
// settings, a clean player database manager, and an independent way (raw SQLite, OpenSSL) to
// look at and edit user.db the way another program would.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "gameplay/GameSettings.h"
#include "persistence/DBManager.h"
#include "persistence/UserDBManager.h"
#include "platform/Platform.h"
#include "platform/fakes/FakeAppInfo.h"
#include "support/EngineFixture.h"

namespace df::test {

/// H(s) of the file format, computed here without the game's code.
inline std::string Sha1Hex(const std::string& s) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(s.data(), s.size(), d, &n, EVP_sha1(), nullptr);
  std::string out;
  char buf[3];
  for (unsigned int i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", d[i]);
    out += buf;
  }
  return out;
}

using Row = std::tuple<int64_t, std::string, std::string>;

/// Another program's view of user.db: plain SQLite calls, nothing of the game's layer.
class RawDb {
 public:
  explicit RawDb(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << path << ": " << sqlite3_errmsg(_db);
      sqlite3_close(_db);
      _db = nullptr;
    }
  }
  ~RawDb() { sqlite3_close(_db); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  /// Runs statements; fails the test on an error.
  void Exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(_db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << (err ? err : "?");
      sqlite3_free(err);
    }
  }
  /// Every row of a table, ordered by id then field; NULL values read as "<null>".
  std::vector<Row> Rows(const std::string& table) {
    std::vector<Row> rows;
    sqlite3_stmt* st = nullptr;
    std::string sql = "SELECT id, field, value FROM \"" + table + "\" ORDER BY id, field";
    if (sqlite3_prepare_v2(_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(_db);
      return rows;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
      const unsigned char* v = sqlite3_column_text(st, 2);
      rows.emplace_back(sqlite3_column_int64(st, 0), reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                        v ? reinterpret_cast<const char*>(v) : "<null>");
    }
    sqlite3_finalize(st);
    return rows;
  }
  /// The value of one row, or "<none>".
  std::string Value(const std::string& table, int64_t id, const std::string& field) {
    for (auto& [i, f, v] : Rows(table))
      if (i == id && f == field) return v;
    return "<none>";
  }
  /// The first column of the first row as text, "<none>" without a row.
  std::string Scalar(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    std::string out = "<none>";
    if (sqlite3_prepare_v2(_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(_db);
      return out;
    }
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
      out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return out;
  }

 private:
  sqlite3* _db = nullptr;
};

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

struct DbHost : Component {};

class DbTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    UserDBManager::Reset();
    DBManager::Reset();
    auto app = std::make_unique<FakeAppInfo>();
    app->version = "2.3.4";
    app->systemLanguage = "German";
    app->deviceId = "device-\xc3\xa9-42";  // non-ASCII: the hashes are over UTF-8 bytes
    _app = app.get();
    Platform::Install(std::move(app));
    auto settings = std::make_shared<GameSettings>();
    settings->startHintCount = 5;
    settings->keyCountOnStart = 7;
    settings->levelOrders = {10, 11, 12, 13, 14, 15};
    GameSettings::SetInstance(settings);
    Random::Seed(1234);
  }
  void TearDown() override {
    UserDBManager::Reset();
    DBManager::Reset();
    EngineTest::TearDown();
    GameSettings::ResetInstance();
    Platform::ResetAll();
  }

  FakeAppInfo& App() { return *_app; }
  std::string DbPath() const { return _app->dataPath + "/user.db"; }
  const std::string& DeviceId() const { return _app->deviceId; }

  /// Runs the whole start-up through UserDBManager on a fresh host; true when it finished.
  bool StartUp(int frames = 8) {
    _host = GameObject::Create("db-host")->AddComponent<DbHost>();
    UserDBManager::Init(_host);
    Frames(frames);
    return UserDBManager::WasInited();
  }
  /// A second process start on the same file: everything in memory is dropped first.
  bool Restart() {
    UserDBManager::Reset();
    DBManager::Reset();
    if (_host) GameObject::Destroy(_host->gameObject());
    Frames(1);
    return StartUp();
  }

  FakeAppInfo* _app = nullptr;
  DbHost* _host = nullptr;
};

}  // namespace df::test
