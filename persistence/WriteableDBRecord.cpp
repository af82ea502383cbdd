/*
 * Hands a record's save to its parent table, which keeps the last saved texts that changes are
 * compared with.
 */
#include "persistence/WriteableDBRecord.h"

#include "engine/core/Log.h"
#include "persistence/WriteableDBTable2.h"

namespace df {

const DBRecordClass& WriteableDBRecord::Class() {
  static const DBRecordClass c = DBRecordClass::Of<WriteableDBRecord, DBRecord>("WriteableDBRecord", nullptr);
  return c;
}

void WriteableDBRecord::Save() {
  auto* table = dynamic_cast<WriteableDBTable2*>(_parentTable);
  // Null when the parent is another kind of table; nothing is thrown.
  if (!table) {
    Log::Error("DB: a record of a read-only table cannot be saved");
    return;
  }
  table->SaveObject(*this, true, false);
}

}  // namespace df
