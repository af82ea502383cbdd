/*
 * Builds the description of the root record class on first use; its null base ends the walk tables
 * make over inherited fields.
 */
#include "persistence/DBRecord.h"

namespace df {

const DBRecordClass& DBRecord::Class() {
  static const DBRecordClass c = [] {
    DBRecordClass k;
    k.name = "DBRecord";
    DBFields<DBRecord> fields(k.ownFields);
    fields.Add("id", &DBRecord::id, DBFieldAttribute("id"));
    k.make = [](DBTable& table) { return std::unique_ptr<DBRecord>(new DBRecord(table)); };
    return k;
  }();
  return c;
}

}  // namespace df
