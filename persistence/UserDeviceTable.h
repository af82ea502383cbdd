#pragma once
// The "UserDevice" table: the installation's identity text, mixed into every integrity hash of
// the other tables. It keeps no hashes itself and is made first.
#include <memory>

#include "persistence/WriteableDBTable2.h"

namespace df {

class UserDeviceRecord : public WriteableDBRecord {
 public:
  explicit UserDeviceRecord(DBTable& parentTable) : WriteableDBRecord(parentTable) {}
  std::unique_ptr<DBRecord> Clone() const override { return std::unique_ptr<DBRecord>(new UserDeviceRecord(*this)); }
  static const DBRecordClass& Class();

  /// Set once from the platform's device identifier; never compared with it afterwards, so a
  /// file moved whole to another device keeps matching its hashes.
  DBString deviceId;

 protected:
  UserDeviceRecord(const UserDeviceRecord&) = default;
};

class UserDeviceTable : public WriteableDBTable2 {
 public:
  static constexpr const char* TABLE_NAME = "UserDevice";

  static std::unique_ptr<UserDeviceTable> Create(std::shared_ptr<SQLiteDB2> database);

  /// The device record (id 1), made with the platform's identifier and saved when missing.
  UserDeviceRecord* Current();
  void OnLoadDataFromDiskComplete(bool reinit) override;

 private:
  friend class DBTable;
  explicit UserDeviceTable(std::shared_ptr<SQLiteDB2> database);

  UserDeviceRecord* _current = nullptr;
};

}  // namespace df
