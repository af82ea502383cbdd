#pragma once
// First step of the databases' start-up: one frame after Init it hands its host component to
// UserDBManager::Init. No other database is opened.
//
// Two ways in: the game loader calls DBManager::Init(itself), or a DBManager component placed
// in the game scene starts it from its own Start (initOnStart). Init runs once until the world
// is reset (World::Reset) either way, so having both is harmless.
#include "engine/assets/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace df {

class DBManager : public Component {
 public:
  /// Once until the world is reset: starts the hand-over routine on `initScript`; later calls do
  /// nothing.
  static void Init(Component* initScript);
  /// The hand-over has happened (the player database is ready only with UserDBManager::WasInited).
  static bool WasInited() { return _wasInited; }
  /// Back to a fresh process (tests).
  static void Reset();

  /// Start the database from this component's Start, with this component as the host.
  bool initOnStart = true;
  static void Describe(Fields<DBManager>& f);

  void Start() override;

 private:
  static Routine HandOver(Component* initScript);
  static bool _wasInit;
  static bool _wasInited;
};

}  // namespace df
