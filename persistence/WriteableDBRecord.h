#pragma once
// A record that can store itself: Save() writes the fields whose text changed since the record
// was loaded or last saved, in one transaction.
#include "persistence/DBRecord.h"

namespace df {

class WriteableDBRecord : public DBRecord {
 public:
  explicit WriteableDBRecord(DBTable& parentTable) : DBRecord(parentTable) {}

  std::unique_ptr<DBRecord> Clone() const override {
    return std::unique_ptr<DBRecord>(new WriteableDBRecord(*this));
  }
  /// SaveObject(*this, saveOnlyChanged = true, isInsertOnly = false) on the parent table.
  /// Dropped silently while the database is closed; SQLite errors are thrown (nothing of the
  /// failed save is stored).
  void Save();

  static const DBRecordClass& Class();

 protected:
  WriteableDBRecord(const WriteableDBRecord&) = default;
};

}  // namespace df
