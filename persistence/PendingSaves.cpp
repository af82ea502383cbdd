#include "persistence/PendingSaves.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "engine/core/Log.h"
#include "persistence/SQLiteDB2.h"
#include "persistence/UserDBManager.h"
#include "persistence/WriteableDBRecord.h"
#include "persistence/WriteableDBTable2.h"

namespace df {

std::vector<std::pair<std::string, int32_t>> PendingSaves::_pending;
int32_t PendingSaves::_failures = 0;

namespace {
WriteableDBRecord* Find(const std::string& table, int32_t id) {
  for (WriteableDBTable2* t : UserDBManager::initedTables)
    if (t && t->TableName() == table) return dynamic_cast<WriteableDBRecord*>(t->GetRecordById(id));
  return nullptr;
}
}  // namespace

bool PendingSaves::TryTogether(const std::vector<WriteableDBRecord*>& records) {
  if (records.empty()) return true;
  // Every player table shares the one connection.
  SQLiteDB2& db = records.front()->ParentTable().Database();
  try {
    std::optional<DBTransaction> together;
    if (db.IsOpen() && records.size() > 1) together.emplace(db);
    for (WriteableDBRecord* record : records) record->Save();
    if (together) together->Commit();
  } catch (const std::exception& e) {
    // The transaction has rolled back: nothing of these records is in the file.
    ++_failures;
    for (WriteableDBRecord* record : records) {
      std::pair<std::string, int32_t> key{record->ParentTable().TableName(), record->id};
      if (std::find(_pending.begin(), _pending.end(), key) != _pending.end()) continue;
      _pending.push_back(key);
      Log::Error("DB: record " + std::to_string(record->id) + " of '" + key.first + "' could not be saved (" +
                 e.what() + "); it is kept and saved again at the next chance");
    }
    return false;
  }
  for (WriteableDBRecord* record : records)
    std::erase(_pending, std::make_pair(record->ParentTable().TableName(), record->id));
  return true;
}

bool PendingSaves::RetryAll() {
  const auto waiting = _pending;
  std::vector<WriteableDBRecord*> records;
  for (const auto& [table, id] : waiting) {
    if (WriteableDBRecord* record = Find(table, id))
      records.push_back(record);
    else
      std::erase(_pending, std::make_pair(table, id));
  }
  // Together, so a win that failed as a whole is stored as a whole.
  TryTogether(records);
  if (!waiting.empty() && _pending.empty()) Log::Info("DB: every kept record is saved now");
  return _pending.empty();
}

bool PendingSaves::Save(WriteableDBRecord& record) { return SaveTogether({&record}); }

bool PendingSaves::SaveTogether(std::initializer_list<WriteableDBRecord*> given) {
  std::vector<WriteableDBRecord*> records(given);
  if (_pending.empty()) return TryTogether(records);
  auto kept = [](WriteableDBRecord* r) {
    return std::find(_pending.begin(), _pending.end(), std::make_pair(r->ParentTable().TableName(), r->id)) !=
           _pending.end();
  };
  // A kept record may belong to a win that failed as a whole: saved without the rest it would
  // store the player's raised count ahead of the level's row. So it goes with all that waits.
  if (std::any_of(records.begin(), records.end(), kept)) {
    for (const auto& [table, id] : std::vector(_pending))
      if (WriteableDBRecord* r = Find(table, id); !r)
        std::erase(_pending, std::make_pair(table, id));
      else if (std::find(records.begin(), records.end(), r) == records.end())
        records.push_back(r);
    const bool stored = TryTogether(records);
    if (stored) Log::Info("DB: every kept record is saved now");
    return stored;
  }
  RetryAll();
  return TryTogether(records);
}

void PendingSaves::Reset() {
  _pending.clear();
  _failures = 0;
}

}  // namespace df
