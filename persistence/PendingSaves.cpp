#include "persistence/PendingSaves.h"

#include <algorithm>
#include <exception>

#include "engine/core/Log.h"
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

bool PendingSaves::TryOne(WriteableDBRecord& record) {
  const std::string name = record.ParentTable().TableName();
  std::pair<std::string, int32_t> key{name, record.id};
  try {
    record.Save();
    std::erase(_pending, key);
    return true;
  } catch (const std::exception& e) {
    ++_failures;
    if (std::find(_pending.begin(), _pending.end(), key) == _pending.end()) {
      _pending.push_back(key);
      Log::Error("DB: record " + std::to_string(record.id) + " of '" + name + "' could not be saved (" + e.what() +
                 "); it is kept and saved again at the next chance");
    }
    return false;
  }
}

bool PendingSaves::RetryAll() {
  const auto waiting = _pending;
  for (const auto& [table, id] : waiting) {
    WriteableDBRecord* record = Find(table, id);
    if (!record) {
      std::erase(_pending, std::make_pair(table, id));
      continue;
    }
    // The disk is still refusing: the rest would fail the same way.
    if (!TryOne(*record)) return false;
  }
  if (!waiting.empty() && _pending.empty()) Log::Info("DB: every kept record is saved now");
  return _pending.empty();
}

bool PendingSaves::Save(WriteableDBRecord& record) {
  if (!_pending.empty()) RetryAll();
  return TryOne(record);
}

void PendingSaves::Reset() {
  _pending.clear();
  _failures = 0;
}

}  // namespace df
