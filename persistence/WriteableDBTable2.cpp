#include "persistence/WriteableDBTable2.h"

#include <sqlite3.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "persistence/DBException.h"
#include "persistence/SQLiteDB2.h"
#include "persistence/SQLiteQuery2.h"
#include "persistence/UserDBManager.h"
#include "persistence/UserDeviceTable.h"

namespace df {
namespace {

// {0} is the table's own name, never outside input; everything else is bound.
constexpr const char* kSql[] = {
    /* CREATE */ "CREATE TABLE IF NOT EXISTS \"{0}\" (id INTEGER, field TEXT, value TEXT, PRIMARY KEY (id, field))",
    /* LIST_IDS */ "SELECT DISTINCT id FROM \"{0}\" WHERE id > 0 ORDER BY id",
    // Every row of every record in one pass, with SQLite's own verdict on the hash-name
    // pattern, so loading sees exactly what the per-record statements of the format would
    // return (rows NOT LIKE the pattern, names LIKE it) without three queries per record.
    /* READ_ALL */
    "SELECT id, field, value, field LIKE 'h\\_%' ESCAPE '_' AS hashName FROM \"{0}\" WHERE id > 0 ORDER BY id",
    /* READ_ROW */ "SELECT id, field, value FROM \"{0}\" WHERE id = ? AND field = ?",
    /* COUNT_IDS */ "SELECT COUNT(DISTINCT id) AS cnt FROM \"{0}\" WHERE id > 0",
    /* COUNT_HASH_NAMES */
    "SELECT COUNT(DISTINCT field) AS cnt FROM \"{0}\" WHERE id = ? AND field LIKE 'h\\_%' ESCAPE '_'",
    /* INSERT_ROW */ "INSERT OR IGNORE INTO \"{0}\" (id, field, value) VALUES (?, ?, ?)",
    /* UPDATE_ROW */ "UPDATE \"{0}\" SET value = ? WHERE id = ? AND field = ?",
    /* DELETE_RECORD */ "DELETE FROM \"{0}\" WHERE id = ?",
    /* DELETE_ALL */ "DELETE FROM \"{0}\"",
};

// Puts a reused statement back to its unstepped state, so no SELECT keeps a read lock open.
struct InUse {
  SQLiteQuery2& q;
  ~InUse() { q.TryReset(); }
};

// The text of a column when it holds text; other types (NULL, blobs) read as no text.
std::optional<std::string> TextColumn(const SQLiteQuery2& q, std::string_view name) {
  if (q.GetFieldType(name) != SQLiteQuery2::TYPE_TEXT) return std::nullopt;
  return q.GetString(name);
}

const char* TypeName(DBFieldType t) {
  switch (t) {
    case DBFieldType::Bool: return "bool";
    case DBFieldType::Int32: return "int32";
    case DBFieldType::Int64: return "int64";
    case DBFieldType::Float: return "float32";
    case DBFieldType::Double: return "double";
    case DBFieldType::String: return "string";
    case DBFieldType::DateTime: return "date and time";
    case DBFieldType::SafeInt: return "SafeInt";
    case DBFieldType::SafeLong: return "SafeLong";
    case DBFieldType::SafeFloat: return "SafeFloat";
  }
  return "?";
}

}  // namespace

WriteableDBTable2::WriteableDBTable2(std::shared_ptr<SQLiteDB2> database, std::string tableName,
                                     const DBRecordClass& rowType, bool useTableHash)
    : DBTable(std::move(database), std::move(tableName), rowType, true, useTableHash) {}

WriteableDBTable2::~WriteableDBTable2() {
  if (_registered) std::erase(UserDBManager::initedTables, this);
}

void WriteableDBTable2::OnMade() {
  DBTable::OnMade();
  UserDBManager::initedTables.push_back(this);
  _registered = true;
}

std::string WriteableDBTable2::DeviceIdentity() const {
  UserDeviceTable* devices = UserDBManager::userDevice;
  if (!devices) return {};
  return devices->Current()->deviceId.value_or("");
}

SQLiteQuery2& WriteableDBTable2::Statement(Stmt which) {
  auto& slot = _statements[which];
  if (!slot || slot->IsReleased()) slot = _database->PrepareQuery(kSql[which], {_tableName});
  slot->TryReset();
  return *slot;
}

std::optional<std::string> WriteableDBTable2::ReadRowValue(int32_t id, std::string_view field) {
  SQLiteQuery2& q = Statement(READ_ROW);
  InUse use{q};
  q.Bind(id);
  q.Bind(field);
  if (!q.Step()) return std::nullopt;
  return TextColumn(q, "value");
}

int32_t WriteableDBTable2::CountRows(Stmt which, int32_t id) {
  SQLiteQuery2& q = Statement(which);
  InUse use{q};
  if (which == COUNT_HASH_NAMES) q.Bind(id);
  q.Step();
  return q.GetInt("cnt");
}

void WriteableDBTable2::InsertRow(int32_t id, std::string_view field, std::string_view value) {
  SQLiteQuery2& q = Statement(INSERT_ROW);
  InUse use{q};
  q.Bind(id);
  q.Bind(field);
  q.Bind(value);
  q.Step();
}

int WriteableDBTable2::UpdateRow(int32_t id, std::string_view field, std::string_view value) {
  SQLiteQuery2& q = Statement(UPDATE_ROW);
  InUse use{q};
  q.Bind(value);
  q.Bind(id);
  q.Bind(field);
  q.Step();
  return q.ChangeCount();
}

void WriteableDBTable2::CreateTableIfNotExists() {
  SQLiteQuery2& q = Statement(CREATE);
  InUse use{q};
  q.Step();
}

std::vector<int32_t> WriteableDBTable2::ReadObjectIds(bool& sawBadId) {
  sawBadId = false;
  std::vector<int32_t> ids;
  SQLiteQuery2& q = Statement(LIST_IDS);
  InUse use{q};
  while (q.Step()) {
    if (q.GetFieldType("id") == SQLiteQuery2::TYPE_INTEGER) {
      int64_t id = q.GetLong("id");
      if (id <= INT32_MAX) {
        ids.push_back(static_cast<int32_t>(id));
        continue;
      }
    }
    // Only a hand edit or another program can put this here; the rows cannot be a record.
    sawBadId = true;
    Log::Error("DB: table '" + _tableName + "' has rows whose id is not a record id; they are ignored");
  }
  return ids;
}

std::vector<int32_t> WriteableDBTable2::GetObjectIds() {
  bool sawBadId = false;
  return ReadObjectIds(sawBadId);
}

int32_t WriteableDBTable2::GetRecordCountInDb() { return CountRows(COUNT_IDS, 0); }

std::string WriteableDBTable2::CalculateRecordCountHash(int32_t recordCount) {
  return GetHash(_provider, std::to_string(recordCount) + _tableName + DeviceIdentity());
}

void WriteableDBTable2::UpdateRecordCountHash() {
  std::string hash = CalculateRecordCountHash(GetRecordCountInDb());
  if (UpdateRow(0, "rc", hash) == 0) InsertRow(0, "rc", hash);
}

bool WriteableDBTable2::CheckRecordCountHash() {
  int32_t n = GetRecordCountInDb();
  if (n == 0) return true;
  auto stored = ReadRowValue(0, "rc");
  return stored && *stored == CalculateRecordCountHash(n);
}

int32_t WriteableDBTable2::GetProtectedFieldCountInDb(int32_t recordId) { return CountRows(COUNT_HASH_NAMES, recordId); }

std::string WriteableDBTable2::CalculateProtectedFieldCountHash(int32_t recordId, int32_t pfc) {
  return GetHash(_provider, std::to_string(pfc) + std::to_string(recordId) + _tableName + DeviceIdentity());
}

void WriteableDBTable2::UpdateProtectedFieldCountHash(int32_t recordId) {
  std::string hash = CalculateProtectedFieldCountHash(recordId, GetProtectedFieldCountInDb(recordId));
  if (UpdateRow(recordId, "profico", hash) == 0) InsertRow(recordId, "profico", hash);
}

bool WriteableDBTable2::CheckProtectedFieldCountHash(int32_t recordId) {
  int32_t p = GetProtectedFieldCountInDb(recordId);
  if (p == 0) return true;
  auto stored = ReadRowValue(recordId, "profico");
  return stored && *stored == CalculateProtectedFieldCountHash(recordId, p);
}

void WriteableDBTable2::SetFieldValue(DBRecord& record, std::string_view fieldName, std::string_view fieldValue,
                                      const DBFieldInfo& dbFieldInfo) {
  auto value = ConvertStringToValue(fieldValue, dbFieldInfo.info.type);
  if (!value)
    throw DBException("DB: '" + std::string(fieldValue) + "' is no " + TypeName(dbFieldInfo.info.type) +
                          " for field '" + std::string(fieldName) + "' of " + _tableName,
                      SQLITE_MISMATCH);
  dbFieldInfo.info.set(record, std::move(*value));
}

struct WriteableDBTable2::StoredRow {
  int32_t id;
  std::string field;
  std::optional<std::string> value;
  // A NULL name is neither LIKE nor NOT LIKE the pattern: no statement of the format sees the
  // row, but its id still counts as a record.
  bool named;
  bool hashName;  // the name matches the hash-name pattern
};

void WriteableDBTable2::LoadDataFromDisk() {
  CreateTableIfNotExists();
  if (_useTableHash && !_wasAbuseChange && !CheckRecordCountHash()) _wasAbuseChange = true;
  _lastSavedRecordFields.clear();

  std::vector<StoredRow> rows;
  bool sawBadId = false;
  {
    SQLiteQuery2& q = Statement(READ_ALL);
    InUse use{q};
    while (q.Step()) {
      if (q.GetFieldType("id") != SQLiteQuery2::TYPE_INTEGER || q.GetLong("id") > INT32_MAX) {
        sawBadId = true;
        continue;
      }
      auto field = TextColumn(q, "field");
      const bool named = field && q.GetFieldType("hashName") == SQLiteQuery2::TYPE_INTEGER;
      rows.push_back(StoredRow{static_cast<int32_t>(q.GetLong("id")), named ? std::move(*field) : std::string(),
                               named ? TextColumn(q, "value") : std::nullopt, named,
                               named && q.GetLong("hashName") != 0});
    }
  }
  if (sawBadId) {
    // Only a hand edit or another program can put this here; the rows cannot be a record.
    _wasAbuseChange = true;
    Log::Error("DB: table '" + _tableName + "' has rows whose id is not a record id; they are ignored");
  }
  for (size_t i = 0; i < rows.size();) {
    const int32_t id = rows[i].id;
    size_t j = i;
    while (j < rows.size() && rows[j].id == id) ++j;
    LoadRecord(id, rows.data() + i, rows.data() + j);
    i = j;
  }
  OnLoadDataFromDiskComplete(false);
}

void WriteableDBTable2::LoadRecord(int32_t id, const StoredRow* begin, const StoredRow* end) {
  _maxId = std::max(_maxId, id);
  // Every named row of the record, hash rows included: what "the row with this name" finds.
  std::map<std::string_view, const std::optional<std::string>*> byName;
  int32_t protectedCount = 0;
  for (const StoredRow* r = begin; r != end; ++r) {
    if (!r->named) continue;
    byName[r->field] = &r->value;
    if (r->hashName) ++protectedCount;
  }
  auto rowValue = [&](std::string_view name) -> std::optional<std::string> {
    auto it = byName.find(name);
    if (it == byName.end()) return std::nullopt;
    return *it->second;
  };

  if (_useTableHash && !_wasAbuseChange && protectedCount != 0) {
    auto stored = rowValue("profico");
    if (!stored || *stored != CalculateProtectedFieldCountHash(id, protectedCount)) _wasAbuseChange = true;
  }
  std::unique_ptr<DBRecord> record = MakeRecord();
  record->id = id;
  auto& cache = _lastSavedRecordFields[id];

  for (const StoredRow* r = begin; r != end; ++r)
    if (r->hashName && (r->field.size() < 2 || !byName.count(std::string_view(r->field).substr(2))))
      _wasAbuseChange = true;

  const std::string device = _protectedHashFields.empty() ? std::string() : DeviceIdentity();
  for (const StoredRow* r = begin; r != end; ++r) {
    if (!r->named || r->hashName) continue;
    const std::string& field = r->field;
    const DBFieldInfo* info = Field(field);
    if (!info) continue;  // hash rows, "profico", names no field declares
    std::optional<std::string> value = r->value;

    const bool isProtected = info->dbFieldAttribute.cheatProtected;
    if (isProtected) {
      auto hash = rowValue("h_" + field);
      if (!value || !hash || *hash != GetHash(_provider, *value + field + device)) {
        _wasAbuseChange = true;
        value = _protectedHashFields.find(field)->second;
        if (auto v = ConvertStringToValue(*value, info->info.type)) info->info.set(*record, std::move(*v));
        cache[field] = *value;
        continue;
      }
    }
    if (value) {
      if (auto v = ConvertStringToValue(*value, info->info.type)) {
        info->info.set(*record, std::move(*v));
        cache[field] = std::move(*value);
        continue;
      }
    }
    // One unreadable row must not lock the player out: the field falls back (rollback text
    // when protected, else the value the record was made with), the table counts as tampered,
    // and the cache keeps the stored text so the next save of the record rewrites the row.
    _wasAbuseChange = true;
    std::string shown = value ? "'" + *value + "'" : std::string("no text");
    std::string fallback;
    if (isProtected) {
      const std::string& rollback = _protectedHashFields.find(field)->second;
      if (auto v = ConvertStringToValue(rollback, info->info.type)) info->info.set(*record, std::move(*v));
      fallback = "its rollback text '" + rollback + "'";
    } else {
      fallback = "its zero value";
    }
    Log::Error("DB: table '" + _tableName + "' record " + std::to_string(id) + " field '" + field + "' holds " +
               shown + ", which is no " + TypeName(info->info.type) + "; using " + fallback);
    if (value) cache[field] = std::move(*value);
  }
  // The row key is the record's key; an "id" row edited to something else must not move it.
  record->id = id;
  AddRecord(std::move(record));
}

WriteableDBRecord* WriteableDBTable2::MakeWritableRecord(int32_t targetObjectId) {
  const int32_t id = targetObjectId == -1 ? _maxId + 1 : targetObjectId;
  if (GetRecordById(id))
    throw DBException("DB: record " + std::to_string(id) + " already exists in " + _tableName, SQLITE_CONSTRAINT);
  std::unique_ptr<DBRecord> made = MakeRecord();
  auto* writeable = dynamic_cast<WriteableDBRecord*>(made.get());
  if (!writeable) throw DBException("DB: " + _rowType->name + " is no writeable record", SQLITE_MISUSE);
  if (targetObjectId == -1) _maxId = id;
  made->id = id;
  AddRecord(std::move(made));
  return writeable;
}

void WriteableDBTable2::SaveObject(WriteableDBRecord& record, bool saveOnlyChanged, bool isInsertOnly) {
  if (!_database->IsOpen()) return;
  const int32_t id = record.id;
  DBTransaction transaction(*_database);

  const bool isNew = !_lastSavedRecordFields.count(id);
  auto& cache = _lastSavedRecordFields[id];
  // What the cache held before this save, to put back if the save fails.
  SavedTextUndo undo;
  std::optional<std::string> device;
  auto deviceId = [&]() -> const std::string& {
    if (!device) device = DeviceIdentity();
    return *device;
  };

  try {
    for (const DBFieldInfo* f : _fieldsInOrder) {
      DBFieldValue value = f->info.get(record);
      if (auto* s = std::get_if<DBString>(&value); s && !*s) continue;
      std::string text = ConvertObjectToString(value);
      const std::string& name = f->dbFieldAttribute.name;
      auto cached = cache.find(name);
      if (saveOnlyChanged && cached != cache.end() && cached->second == text) continue;
      undo.emplace_back(name, cached == cache.end() ? std::nullopt : std::optional<std::string>(cached->second));
      cache[name] = text;

      if (isInsertOnly || UpdateRow(id, name, text) == 0) InsertRow(id, name, text);
      if (f->dbFieldAttribute.cheatProtected) {
        const std::string hashName = "h_" + name;
        std::string hash = GetHash(_provider, text + name + deviceId());
        if (!isInsertOnly && UpdateRow(id, hashName, hash) > 0) continue;
        InsertRow(id, hashName, hash);
        if (_useTableHash) UpdateProtectedFieldCountHash(id);
      }
    }
    if (isNew && _useTableHash) UpdateRecordCountHash();
    transaction.Commit();
  } catch (...) {
    RestoreSavedTexts(id, isNew, undo);
    throw;
  }
  // Inside an outer transaction the rows are not in the file yet: if it rolls back, the cache
  // must say so, or the next save would skip the fields that never landed.
  if (_database->TransactionDepth() > 0 && (isNew || !undo.empty()))
    _database->OnRollback([this, id, isNew, undo = std::move(undo)] { RestoreSavedTexts(id, isNew, undo); });
}

void WriteableDBTable2::RestoreSavedTexts(int32_t id, bool wasNew, const SavedTextUndo& undo) {
  if (wasNew) {
    _lastSavedRecordFields.erase(id);
    return;
  }
  auto& cache = _lastSavedRecordFields[id];
  for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
    if (it->second)
      cache[it->first] = *it->second;
    else
      cache.erase(it->first);
  }
}

void WriteableDBTable2::DeleteObject(int32_t id) {
  if (!GetRecordById(id)) return;
  // Like saves, deletes after Shutdown only reach the records in memory.
  if (_database->IsOpen()) {
    // Rows and "rc" together: a kill between them would otherwise fail the count check.
    DBTransaction transaction(*_database);
    SQLiteQuery2& q = Statement(DELETE_RECORD);
    {
      InUse use{q};
      q.Bind(id);
      q.Step();
    }
    if (_useTableHash) UpdateRecordCountHash();
    transaction.Commit();
  }
  ForgetRecord(id);
  _lastSavedRecordFields.erase(id);
}

void WriteableDBTable2::DeleteAll() {
  if (_database->IsOpen()) {
    DBTransaction transaction(*_database);
    SQLiteQuery2& q = Statement(DELETE_ALL);
    {
      InUse use{q};
      q.Step();
    }
    if (_useTableHash) UpdateRecordCountHash();
    transaction.Commit();
  }
  ForgetAllRecords();
  _lastSavedRecordFields.clear();
}

const std::map<std::string, std::string, std::less<>>* WriteableDBTable2::SavedTexts(int32_t id) const {
  auto it = _lastSavedRecordFields.find(id);
  return it == _lastSavedRecordFields.end() ? nullptr : &it->second;
}

}  // namespace df
