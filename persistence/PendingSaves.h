#pragma once
// Saves that did not reach the disk: another program holding a write lock past the busy
// timeout, a read-only folder, a full disk. The record keeps its values in memory and is
// saved again at the next save that works (and when the database closes), so the player loses
// nothing that a later save can still store. The game tells the player once per run.
#include <cstdint>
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
  /// Saves again every remembered record; true when none is left.
  static bool RetryAll();
  /// Records still waiting for a save that works.
  static size_t Count() { return _pending.size(); }
  /// Failed saves this run, retries included; the notice shows when this first becomes non-zero.
  static int32_t FailureCount() { return _failures; }
  /// Forgets everything (the database is dropped, or a test starts clean).
  static void Reset();

 private:
  static bool TryOne(WriteableDBRecord& record);
  // (table name, record id): looked up again at each retry, so nothing dangles.
  static std::vector<std::pair<std::string, int32_t>> _pending;
  static int32_t _failures;
};

}  // namespace df
