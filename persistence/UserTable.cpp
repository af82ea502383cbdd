#include "persistence/UserTable.h"

#include "persistence/PendingSaves.h"
#include "persistence/PlayerSettings.h"
#include "platform/Platform.h"

namespace df {

UserTable::UserTable(std::shared_ptr<SQLiteDB2> database)
    : WriteableDBTable2(std::move(database), TABLE_NAME, UserRecord::Class(), true) {}

std::unique_ptr<UserTable> UserTable::Create(std::shared_ptr<SQLiteDB2> database) {
  return DBTable::Make<UserTable>(std::move(database));
}

UserRecord* UserTable::Current() {
  // Compared by address without reading it: a deleted record is gone, the cache never dangles.
  if (_currentUser && GetRecordById(1) == _currentUser) return _currentUser;
  UserRecord* user = GetObjectById<UserRecord>(1);
  if (!user) {
    // Always id 1, even when the id counter is past it (DeleteAll, hand edits): the next
    // start looks the record up by 1.
    user = MakeNewObject<UserRecord>(1);
    user->tableCreateTime = DateTime::Now();
    user->isLocalBan = false;
    PendingSaves::Save(*user);
  }
  _currentUser = user;
  return user;
}

void UserTable::OnLoadDataFromDiskComplete(bool /*reinit*/) {
  UserRecord* user = Current();
  if (user->firstInitDone) return;
  IAppInfo& app = Platform::App();
  user->firstInitDone = true;
  user->firstInitVersion = app.Version();
  user->hintCount = SafeInt(PlayerSettings::StartHintCount());
  user->isSound = true;
  user->isVibration = true;
  user->isMusic = true;
  user->language = app.SystemLanguage();
  user->keyCount = SafeInt(PlayerSettings::KeyCountOnStart());
  user->lastLoadedLevel = SafeInt(1);
  PendingSaves::Save(*user);
}

void UserTable::AddKey(int32_t count) {
  if (count <= 0) return;
  UserRecord* user = Current();
  user->keyCount = user->keyCount + SafeInt(count);
  PendingSaves::Save(*user);
  onChangeKeyCount.Invoke();
}

bool UserTable::RemoveKey(int32_t count) {
  UserRecord* user = Current();
  if (count <= 0 || user->keyCount < count) return false;
  user->keyCount = user->keyCount - SafeInt(count);
  PendingSaves::Save(*user);
  onChangeKeyCount.Invoke();
  return true;
}

void UserTable::DeleteAll() {
  WriteableDBTable2::DeleteAll();
  _currentUser = nullptr;
}

}  // namespace df
