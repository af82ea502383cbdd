#pragma once
// Saves that did not reach the disk: another program holding a write lock past the busy
// timeout, a read-only folder, a full disk. The record keeps its values in memory and is
// saved again at the next save that works (and when the database closes), so the player loses
// nothing that a later save can still store. The game tells the player once per run.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace df {

class WriteableDBRecord;

class PendingSaves {
 public:
  /// Saves the records that failed before, then `record`; a failure is logged and the record
  /// remembered, never thrown. True when `record` is stored.
  static bool Save(WriteableDBRecord& record);
  /// Like Save, for records that must reach the file together (a win: the player's count and
  /// the level's row): one transaction stores all or none. On a failure every one of them is
  /// remembered and the in-memory saved texts go back to what the file holds.
  static bool SaveTogether(std::initializer_list<WriteableDBRecord*> records);
  /// Saves again every remembered record, all in one transaction; true when none is left.
  static bool RetryAll();
  /// Records still waiting for a save that works.
  static size_t Count() { return _pending.size(); }
  /// Failed saves this run, retries included; the notice shows when this first becomes non-zero.
  static int32_t FailureCount() { return _failures; }
  /// The file cannot be written at all (a read-only file or folder): counted as a failed save,
  /// so the player is told at once instead of at the first save.
  static void SavingOff() { ++_failures; }
  /// Forgets everything (the database is dropped, or a test starts clean).
  static void Reset();

 private:
  static bool TryTogether(const std::vector<WriteableDBRecord*>& records);
  // (table name, record id): looked up again at each retry, so nothing dangles.
  static std::vector<std::pair<std::string, int32_t>> _pending;
  static int32_t _failures;
};

}  // namespace df
