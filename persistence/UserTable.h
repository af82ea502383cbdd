#pragma once
// The "User" table: the player's single record, the key operations and first initialisation.
#include <cstdint>
#include <memory>

#include "engine/core/Event.h"
#include "persistence/UserRecord.h"
#include "persistence/WriteableDBTable2.h"

namespace df {

class UserTable : public WriteableDBTable2 {
 public:
  static constexpr const char* TABLE_NAME = "User";

  /// Makes and loads the table (first initialisation runs at the end of loading).
  static std::unique_ptr<UserTable> Create(std::shared_ptr<SQLiteDB2> database);

  /// The player's record (id 1), made and saved with its creation time when missing.
  UserRecord* Current();
  /// Adds keys (non-positive counts are ignored), saves, raises onChangeKeyCount.
  void AddKey(int32_t count);
  /// Takes keys when there are enough; false (nothing changes or is raised) otherwise.
  bool RemoveKey(int32_t count);
  /// Deletes every row and forgets the cached record.
  void DeleteAll() override;

  /// Raised after every key change, once the record has been saved.
  Event<> onChangeKeyCount;

  void OnLoadDataFromDiskComplete(bool reinit) override;

 private:
  friend class DBTable;
  explicit UserTable(std::shared_ptr<SQLiteDB2> database);

  UserRecord* _currentUser = nullptr;
};

}  // namespace df
