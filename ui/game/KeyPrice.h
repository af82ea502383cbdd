#pragma once
// What a price in keys asks of the player's record: the hint button and the hint popup's second
// hint both pay from it.
#include <cstdint>

#include "persistence/UserDBManager.h"
#include "persistence/UserTable.h"

namespace df {

/// Keys the player holds now; 0 without a player record.
inline int32_t PlayerKeyCount() {
  auto* user = UserDBManager::user;
  UserRecord* r = user ? user->Current() : nullptr;
  return r ? r->keyCount.GetValue() : 0;
}
/// The player holds at least `cost` keys.
inline bool CanPayKeys(int32_t cost) { return UserDBManager::user && PlayerKeyCount() >= cost; }

}  // namespace df
