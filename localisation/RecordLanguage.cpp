#include "localisation/RecordLanguage.h"

#include "persistence/UserDBManager.h"
#include "persistence/UserRecord.h"
#include "persistence/UserTable.h"

namespace df {

bool PlayerRecordReady() { return UserDBManager::WasInited() && UserDBManager::user && UserDBManager::user->Current(); }

std::string PlayerRecordLanguage() {
  // Before the database is up there is no record to read (tools, tests, a failed start):
  // the start-up rule then takes the system language.
  if (!UserDBManager::WasInited() || !UserDBManager::user) return {};
  UserRecord* record = UserDBManager::user->Current();
  if (!record || !record->language) return {};
  return *record->language;
}

}  // namespace df
