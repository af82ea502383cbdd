#pragma once
// Owns the player database for the process: opens user.db in the persistent data folder,
// makes the four player tables one per frame on a host component's routine, lets each table
// finish, turns a failed integrity check into the stored local-ban flag, and says when the
// database is ready. Other code touches the tables only once WasInited() is true.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace df {

class Component;
class SQLiteDB2;
class WriteableDBTable2;
class UserDeviceTable;
class UserTable;
class UserCompleteLevelTable;
class UserHelpLevelTable;

class UserDBManager {
 public:
  static constexpr const char* UserDBFilename = "user.db";

  /// The connection; null before start-up and after Shutdown().
  static std::shared_ptr<SQLiteDB2> database;
  /// Every writeable table that has been made, in the order they were made.
  static std::vector<WriteableDBTable2*> initedTables;
  /// The four tables, set as they are made (null until then). They live until Reset().
  static UserDeviceTable* userDevice;
  static UserTable* user;
  static UserCompleteLevelTable* userCompleteLevel;
  static UserHelpLevelTable* userHelpLevel;
  /// Host of the start-up routine.
  static Ref<Component> initScript;

  /// Once until the world is reset: starts the start-up routine on `inInitScript`; WasInited() becomes true
  /// eight frames after the frame of this call. Later calls do nothing.
  static void Init(Component* inInitScript);
  static bool WasInited() { return _wasInited; }
  /// Counts a made table; remembers whether it was tampered with.
  static void OnTableLoaded(WriteableDBTable2* loadedTable);
  /// Closes the connection; the tables stay in memory and later saves are dropped.
  static void Shutdown();

  /// Why start-up stopped without WasInited (user.db could not be opened, or a table could not
  /// be made); empty while nothing failed. The file is left as it was.
  static const std::string& LastError() { return _lastError; }

  /// Back to the state of a fresh process: closes and drops everything (tests).
  static void Reset();

 private:
  static Routine InitRoutine();
  static bool Fail(const std::string& what);
  template <class T>
  static bool MakeTable(T*& slot);

  static bool _wasInit;
  static bool _wasInited;
  static bool _wasOpened;
  static bool _isCheckChangeData;
  static int32_t _loadingTableCount;
  static int32_t _loadingTableTotalCount;
  static std::string _lastError;
};

}  // namespace df
