#pragma once
// Boots the game scene: fixes the frame rate, starts the databases, waits until the player's
// database is ready, reschedules the return reminders, sets the music from the player's setting
// and switches the scene's objects on (and the loading covers off).
#include <vector>

#include "engine/assets/Fields.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "platform/LocalNotifications.h"

namespace df {

/// One return reminder as it is handed to the scheduler.
struct Reminder {
  int id = 0;
  const char* titleKey = "";
  const char* textKey = "";
  ILocalNotifications::Delay delay{0};
};

class GameLoader : public Component {
 public:
  /// The running loader; set when its start routine begins.
  static GameLoader* instance;

  /// The background-music player: off during start-up, then the player's setting.
  Ref<AudioSource> music;
  /// Switched on once the player database is ready.
  std::vector<Ref<GameObject>> activateOnLoad;
  /// Destroyed one frame after activateOnLoad was switched on.
  std::vector<Ref<GameObject>> destroyOnLoad;
  /// Shown instead when the player database cannot be opened, so the player is told rather
  /// than left on the loading cover; the file itself is left as it is.
  Ref<GameObject> databaseErrorPanel;

  static constexpr int TARGET_FRAME_RATE = 60;
  static constexpr int REMINDER_COUNT = 12;
  /// Mixing chunk the loader sets at start-up. Phones take 64 samples; a desktop mixer underruns
  /// (crackles) below a few hundred, so this is SDL_mixer's own safe size.
  static constexpr int AUDIO_BUFFER_SAMPLES = 1024;

  /// The twelve reminders for a start at local hour `hour` (0-23), in scheduling order.
  static std::vector<Reminder> Reminders(int hour);
  /// Cancels every local notification and schedules the reminders with localised texts.
  static void ScheduleReminders(int hour);

  /// The start-up has run to its end: the scene's objects are on and the covers gone.
  bool Loaded() const { return _loaded; }

  void Start() override;
  void OnDestroy() override;

  static void Describe(Fields<GameLoader>& f);

 private:
  static Routine StartUp(Ref<GameLoader> self);
  bool _loaded = false;
};

}  // namespace df
