#include "persistence/UserDBManager.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "persistence/DBException.h"
#include "persistence/PendingSaves.h"
#include "persistence/SQLiteDB2.h"
#include "persistence/SQLiteQuery2.h"
#include "persistence/UserCompleteLevelTable.h"
#include "persistence/UserDeviceTable.h"
#include "persistence/UserHelpLevelTable.h"
#include "persistence/UserTable.h"
#include "platform/Platform.h"
#include "engine/core/World.h"

namespace df {

// Definition order matters at process exit: the tables (defined last, destroyed first) leave
// initedTables while it still exists, and close their statements before the connection goes.
std::vector<WriteableDBTable2*> UserDBManager::initedTables;
std::shared_ptr<SQLiteDB2> UserDBManager::database;
UserDeviceTable* UserDBManager::userDevice = nullptr;
UserTable* UserDBManager::user = nullptr;
UserCompleteLevelTable* UserDBManager::userCompleteLevel = nullptr;
UserHelpLevelTable* UserDBManager::userHelpLevel = nullptr;
Ref<Component> UserDBManager::initScript;
bool UserDBManager::_wasInit = false;
bool UserDBManager::_wasInited = false;
bool UserDBManager::_wasOpened = false;
bool UserDBManager::_isCheckChangeData = false;
int32_t UserDBManager::_loadingTableCount = 0;
int32_t UserDBManager::_loadingTableTotalCount = 0;
std::string UserDBManager::_lastError;

namespace {

constexpr const char* kRoutineName = "UserDBManager.Init";
constexpr int kCloseBusyTimeoutMs = 2000;

// The manager's tables, owned here; the public fields only observe them.
std::vector<std::unique_ptr<WriteableDBTable2>>& OwnedTables() {
  static std::vector<std::unique_ptr<WriteableDBTable2>> tables;
  return tables;
}

// SQLite's own structural check; empty when the file is sound, else what SQLite found. The
// full check also finds indexes that disagree with their tables, which the quick one misses.
std::string CheckFile(SQLiteDB2& db) {
  auto q = db.Query("PRAGMA integrity_check");
  std::string verdict;
  while (q->Step()) {
    std::string line = q->IsNULL(q->Names().at(0)) ? std::string() : q->GetString(q->Names().at(0));
    if (line == "ok") continue;
    if (!verdict.empty()) verdict += "; ";
    verdict += line;
  }
  q->Release();
  return verdict;
}

// Each of the game's tables, when present, must be a table of (id, field, value) keyed by
// (id, field): anything else would fail half-way through start-up, after earlier tables
// have already written to the file.
std::string CheckTables(SQLiteDB2& db) {
  std::string verdict;
  auto add = [&](const std::string& what) { verdict += (verdict.empty() ? "" : "; ") + what; };
  for (const char* name : {UserDeviceTable::TABLE_NAME, UserTable::TABLE_NAME, UserCompleteLevelTable::TABLE_NAME,
                           UserHelpLevelTable::TABLE_NAME}) {
    std::string type;
    {
      auto q = db.Query("SELECT type FROM sqlite_schema WHERE name = ? COLLATE NOCASE", {}, {std::string(name)});
      if (q->Step()) type = q->GetString("type");
      q->Release();
    }
    if (type.empty()) continue;  // made at start-up
    if (type != "table") {
      add(std::string("'") + name + "' is a " + type + ", not a table");
      continue;
    }
    std::vector<std::pair<std::string, int64_t>> columns;  // name in lower case, key position
    {
      auto q = db.Query("SELECT name, pk FROM pragma_table_info(?)", {}, {std::string(name)});
      while (q->Step()) {
        std::string column = q->IsNULL("name") ? std::string() : q->GetString("name");
        for (auto& c : column) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        columns.emplace_back(column, q->GetLong("pk"));
      }
      q->Release();
    }
    const std::vector<std::pair<std::string, int64_t>> expected = {{"id", 1}, {"field", 2}, {"value", 0}};
    if (columns != expected) add(std::string("table '") + name + "' is not (id, field, value) keyed by (id, field)");
  }
  return verdict;
}

std::string CheckOpen(SQLiteDB2& probe) {
  std::string verdict = CheckFile(probe);
  if (verdict.empty()) verdict = CheckTables(probe);
  probe.Close();
  return verdict;
}

// Anything but a regular file (a FIFO, a device, a folder) in the place of the file or one of
// its side files is refused before it is opened: opening a FIFO blocks until a writer comes.
std::string NotRegular(const std::string& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || status.type() == std::filesystem::file_type::not_found) return {};
  if (status.type() == std::filesystem::file_type::regular) return {};
  return "'" + path + "' is not a regular file";
}

// A save killed while it wrote its pages leaves a hot journal beside the file: the file alone
// is half-written, and SQLite rolls the journal back on the next normal open. The check must
// see what that open will see, so it runs on a copy of both files, recovered there, and the
// player's own files stay byte for byte as they were whatever the verdict.
std::string CheckWithJournal(const std::string& path, const std::string& journal) {
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / "doodlefix-check-XXXXXX").string();
  if (ec || !::mkdtemp(pattern.data())) return "no room to check '" + path + "' with its journal";
  const std::filesystem::path dir = pattern;
  const std::string copy = (dir / "user.db").string();
  std::string verdict;
  if (!std::filesystem::copy_file(path, copy, ec) || !std::filesystem::copy_file(journal, copy + "-journal", ec)) {
    verdict = "cannot copy '" + path + "' with its journal to check it: " + ec.message();
  } else {
    // A read-only original gives a read-only copy, which could not be rolled back.
    for (const std::string& f : {copy, copy + "-journal"})
      std::filesystem::permissions(f, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add, ec);
    SQLiteDB2 probe;
    try {
      probe.Open(copy, false);  // rolls the journal back, on the copy
      verdict = CheckOpen(probe);
    } catch (const DBException& e) {
      probe.Close();
      verdict = std::string(e.what()) + " (" + e.CodeText() + ")";
    }
  }
  std::filesystem::remove_all(dir, ec);
  return verdict;
}

// Checks an existing file on a read-only connection, so a file that is refused is left byte for
// byte as it was; empty when it may be used.
std::string CheckExistingFile(const std::string& path) {
  std::error_code ec;
  for (const std::string& file : {path, path + "-journal", path + "-wal"})
    if (std::string refused = NotRegular(file); !refused.empty()) return refused;
  if (!std::filesystem::exists(path, ec)) return {};
  const std::string journal = path + "-journal";
  if (std::filesystem::file_size(journal, ec) > 0 && !ec) return CheckWithJournal(path, journal);
  SQLiteDB2 probe;
  try {
    probe.OpenReadOnly(path);
    return CheckOpen(probe);
  } catch (const DBException& e) {
    probe.Close();
    return std::string(e.what()) + " (" + e.CodeText() + ")";
  }
}

}  // namespace

void UserDBManager::Init(Component* inInitScript) {
  if (_wasInit) return;
  if (!inInitScript) {
    Log::Error("DB: UserDBManager::Init needs a host component");
    return;
  }
  initScript = inInitScript;
  _wasInit = true;
  inInitScript->StartRoutine(InitRoutine(), kRoutineName);
}

bool UserDBManager::Fail(const std::string& what) {
  _lastError = what;
  Log::Error("DB: player database start-up stopped: " + what);
  return false;
}

template <class T>
bool UserDBManager::MakeTable(T*& slot) {
  try {
    std::unique_ptr<T> table = T::Create(database);
    slot = table.get();
    OwnedTables().push_back(std::move(table));
  } catch (const std::exception& e) {
    return Fail(std::string("table '") + T::TABLE_NAME + "' could not be made: " + e.what());
  }
  OnTableLoaded(slot);
  return true;
}

Routine UserDBManager::InitRoutine() {
  database = std::make_shared<SQLiteDB2>();
  const std::string path = Platform::App().PersistentDataPath() + "/" + UserDBFilename;
  bool opened = false;
  // A damaged file must stay as it is for a later rescue: check all of it before the first
  // write, since setting the journal mode or making a missing record writes to the file.
  const std::string verdict = CheckExistingFile(path);
  if (!verdict.empty()) {
    Log::Info("Error open user DB");
    Fail("'" + path + "' is damaged: " + verdict);
    co_return;
  }
  try {
    database->Open(path, true);
    opened = true;
  } catch (const DBException& e) {
    if (database->IsOpen()) database->Close();
    Log::Info("Error open user DB");
    Fail(std::string(e.what()) + " (" + e.CodeText() + ")");
  }
  if (!opened) co_return;
  // SQLite opens a file it may not write (read-only file, folder or disk) for reading only.
  if (sqlite3_db_readonly(database->Connection(), "main") == 1) {
    Log::Error("DB: '" + path + "' is read-only: progress is not saved");
    PendingSaves::SavingOff();
  }

  _wasOpened = true;
  _loadingTableCount = 0;
  _loadingTableTotalCount = 4;

  // The device table comes first: every hash of the others mixes in its deviceId.
  if (!MakeTable(userDevice)) co_return;
  co_await NextStep();
  if (!MakeTable(user)) co_return;
  co_await NextStep();
  if (!MakeTable(userCompleteLevel)) co_return;
  co_await NextStep();
  if (!MakeTable(userHelpLevel)) co_return;
  co_await NextStep();

  if (initedTables.size() != 4) Log::Error("Error table count after load");
  const auto tables = initedTables;
  for (WriteableDBTable2* table : tables) {
    bool ok = true;
    try {
      table->OnLoadComplete();
    } catch (const std::exception& e) {
      ok = Fail("table '" + table->TableName() + "' could not finish loading: " + e.what());
    }
    if (!ok) co_return;
    co_await NextStep();
  }

  _wasInited = true;
  // From here saves happen during play, and the game loop never waits on the disk: a file
  // another program holds fails the save at once, and it is kept and saved again later.
  database->SetBusyTimeout(0);

  if (_isCheckChangeData) {
    UserRecord* player = user->Current();
    if (!player->isLocalBan) {
      player->isLocalBan = true;
      PendingSaves::Save(*player);
    }
  }
}

void UserDBManager::OnTableLoaded(WriteableDBTable2* loadedTable) {
  ++_loadingTableCount;
  if (loadedTable && loadedTable->WasAbuseChange()) _isCheckChangeData = true;
}

void UserDBManager::Shutdown() {
  if (!database || !_wasOpened) return;
  // A last chance for saves the disk refused earlier; play is over, so a lock may be waited for.
  database->SetBusyTimeout(kCloseBusyTimeoutMs);
  if (PendingSaves::Count() && !PendingSaves::RetryAll())
    Log::Error("DB: " + std::to_string(PendingSaves::Count()) + " records could not be saved before closing");
  _wasOpened = false;
  database->Close();
  database.reset();
}

void UserDBManager::Reset() {
  if (Component* host = initScript.Get()) host->StopRoutine(kRoutineName);
  initScript = nullptr;
  userDevice = nullptr;
  user = nullptr;
  userCompleteLevel = nullptr;
  userHelpLevel = nullptr;
  auto& owned = OwnedTables();
  while (!owned.empty()) owned.pop_back();  // newest first, as they were made
  if (database) database->Close();
  database.reset();
  _wasInit = _wasInited = _wasOpened = _isCheckChangeData = false;
  _loadingTableCount = _loadingTableTotalCount = 0;
  _lastError.clear();
  PendingSaves::Reset();
}

DF_WORLD_PART(UserDBManager, WorldStage::Persistence) { UserDBManager::Reset(); }

}  // namespace df
