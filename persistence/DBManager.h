#pragma once
// First step of the databases' start-up: one frame after Init it hands its host component to
// UserDBManager::Init. No other database is opened.
#include "engine/core/Routine.h"

namespace df {

class Component;

class DBManager {
 public:
  /// Once per process: starts the hand-over routine on `initScript`; later calls do nothing.
  static void Init(Component* initScript);
  /// The hand-over has happened (the player database is ready only with UserDBManager::WasInited).
  static bool WasInited() { return _wasInited; }
  /// Back to a fresh process (tests).
  static void Reset();

 private:
  static Routine HandOver(Component* initScript);
  static bool _wasInit;
  static bool _wasInited;
};

}  // namespace df
