/*
 * Defers the player database's start by one step: Init claims the start once, then a routine on
 * the host component passes that host to UserDBManager::Init.
 */
#include "persistence/DBManager.h"

#include "engine/assets/TypeRegistry.h"
#include "engine/core/Log.h"
#include "persistence/UserDBManager.h"
#include "engine/core/World.h"

namespace df {

DF_REGISTER_COMPONENT(DBManager);

bool DBManager::_wasInit = false;
bool DBManager::_wasInited = false;

void DBManager::Describe(Fields<DBManager>& f) { f("initOnStart", &DBManager::initOnStart); }

void DBManager::Start() {
  if (initOnStart) Init(this);
}

void DBManager::Init(Component* initScript) {
  if (_wasInit) return;
  // Checked before the flag is set, so a null host leaves a later valid call free to start.
  if (!initScript) {
    Log::Error("DB: DBManager::Init needs a host component");
    return;
  }
  // Set before the routine runs, so a second Init during the waiting step returns early.
  _wasInit = true;
  initScript->StartRoutine(HandOver(initScript), "DBManager.Init");
}

Routine DBManager::HandOver(Component* initScript) {
  co_await NextStep();
  _wasInited = true;
  // The routine only runs while its host is alive, so the pointer is still good here.
  UserDBManager::Init(initScript);
}

void DBManager::Reset() {
  _wasInit = false;
  _wasInited = false;
}

DF_WORLD_PART(DBManager, WorldStage::Persistence) { DBManager::Reset(); }

}  // namespace df
