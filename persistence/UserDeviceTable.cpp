/*
 * Keeps a single record, id 1, with the identity text that the other tables' hashes depend on. The
 * load hook asks Current() for the record, which finds or makes it, and then fills in a text that
 * is missing.
 */
#include "persistence/UserDeviceTable.h"

#include "persistence/PendingSaves.h"
#include "platform/Platform.h"

namespace df {

const DBRecordClass& UserDeviceRecord::Class() {
  static const DBRecordClass c =
      DBRecordClass::Of<UserDeviceRecord, WriteableDBRecord>("UserDeviceRecord", [](DBFields<UserDeviceRecord>& f) {
        f.Add("deviceId", &UserDeviceRecord::deviceId, DBFieldAttribute("deviceId"));
      });
  return c;
}

UserDeviceTable::UserDeviceTable(std::shared_ptr<SQLiteDB2> database)
    : WriteableDBTable2(std::move(database), TABLE_NAME, UserDeviceRecord::Class(), false) {}

std::unique_ptr<UserDeviceTable> UserDeviceTable::Create(std::shared_ptr<SQLiteDB2> database) {
  return DBTable::Make<UserDeviceTable>(std::move(database));
}

UserDeviceRecord* UserDeviceTable::Current() {
  // The cached pointer is compared, not read, so one left from a deleted record falls through to
  // the lookup.
  if (_current && GetRecordById(1) == _current) return _current;
  UserDeviceRecord* device = GetObjectById<UserDeviceRecord>(1);
  if (!device) {
    // Always id 1, even when the id counter is past it (DeleteAll, hand edits): the next
    // start looks the record up by 1.
    device = MakeNewObject<UserDeviceRecord>(1);
    device->deviceId = Platform::App().DeviceUniqueIdentifier();
    PendingSaves::Save(*device);
  }
  _current = device;
  return device;
}

void UserDeviceTable::OnLoadDataFromDiskComplete(bool /*reinit*/) {
  UserDeviceRecord* device = Current();
  // Covers a loaded row whose text is null or empty. A text already there is kept, since the other
  // tables' stored hashes were made with it.
  if (!device->deviceId || device->deviceId->empty()) {
    device->deviceId = Platform::App().DeviceUniqueIdentifier();
    PendingSaves::Save(*device);
  }
}

}  // namespace df
