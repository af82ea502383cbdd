/*
 * Runs the scene's start-up as one routine spread over frames. After frame rate and audio are set,
 * it starts the databases and polls until they report ready or an error; an error ends the routine
 * with _loaded still false. What needs the player's record comes only after that: locale,
 * reminders, options and music, then the scene's objects. The loader may be destroyed during a
 * wait, so the routine is static, holds a Ref and tests it after resuming.
 */
#include "gameplay/GameLoader.h"

#include <chrono>

#include "engine/assets/TypeRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "gameplay/GameFlowBackend.h"
#include "localisation/LocaleService.h"
#include "persistence/DBManager.h"
#include "persistence/DateTime.h"
#include "persistence/UserDBManager.h"
#include "persistence/UserTable.h"
#include "gameplay/PlayerOptions.h"

namespace df {

GameLoader* GameLoader::instance = nullptr;

DF_REGISTER_COMPONENT(GameLoader);

void GameLoader::Describe(Fields<GameLoader>& f) {
  f("music", &GameLoader::music)("activateOnLoad", &GameLoader::activateOnLoad)("destroyOnLoad", &GameLoader::destroyOnLoad)(
      "databaseErrorPanel", &GameLoader::databaseErrorPanel);
}

std::vector<Reminder> GameLoader::Reminders(int hour) {
  using Hours = std::chrono::hours;
  using Days = std::chrono::duration<int64_t, std::ratio<86400>>;
  // Reminder 3 aims at the next 20:00; a start at 20:xx waits 23 hours rather than none.
  int h = 0;
  // From 21:00 on the target is tomorrow's 20:00, hence 24 + 20 - hour: a start at 9 waits 11
  // hours, one at 22 waits 22.
  if (hour < 20) h = 20 - hour;
  else if (hour == 20) h = 23;
  else h = 44 - hour;

  constexpr const char* title24 = "notification_title_return24";
  constexpr const char* text24 = "notification_text_return24";
  constexpr const char* title48 = "notification_title_return48";
  constexpr const char* text48 = "notification_text_return48";
  std::vector<Reminder> out;
  out.push_back({1, title24, text24, Days(1)});
  out.push_back({2, title48, text48, Days(2)});
  out.push_back({3, title48, text48, Hours(h)});
  // Weekly from here, counted from this start: id 4 comes after 7 days, id 12 after 63.
  for (int id = 4; id <= REMINDER_COUNT; ++id) out.push_back({id, title48, text48, Days(7 * (id - 3))});
  return out;
}

void GameLoader::ScheduleReminders(int hour) {
  // One change of the schedule: a stored one is written once, not thirteen times.
  LocalNotificationService::Batch batch;
  LocalNotificationService::CancelAllLocalNotification();
  const auto& locale = LocaleService::Instance();
  for (const auto& r : Reminders(hour))
    LocalNotificationService::AddNotification(r.id, locale.GetString(r.titleKey), locale.GetString(r.textKey), r.delay,
                                              Color::White(), "");
}

void GameLoader::Start() { StartRoutine(StartUp(Ref<GameLoader>(this)), "StartUp"); }

Routine GameLoader::StartUp(Ref<GameLoader> self) {
  instance = self.Get();
  Time::targetFrameRate = TARGET_FRAME_RATE;
  AudioConfig audio = Audio::Configuration();
  audio.dspBufferSize = AUDIO_BUFFER_SAMPLES;
  Audio::Reset(audio);
  if (self->music) self->music->SetEnabled(false);
  DBManager::Init(self.Get());

  // Its steps run at once while the frame has time (NextStep): often it is ready here already.
  while (!UserDBManager::WasInited() && UserDBManager::LastError().empty()) co_await NextFrame();
  if (!self) co_return;
  // The wait also ends on an error, so readiness is asked again before anything reads the record.
  if (!UserDBManager::WasInited()) {
    Log::Error("GameLoader: the player database did not start (" + UserDBManager::LastError() +
               "); telling the player");
    if (self->databaseErrorPanel) self->databaseErrorPanel->SetActive(true);
    co_return;
  }

  // The loading scene's texts came before the player's record could be read.
  LocaleService::Instance().OnPlayerRecordReady();
  // Must follow OnPlayerRecordReady: the reminder texts are looked up now and handed over as
  // finished strings.
  ScheduleReminders(DateTime::Now().Hour());
  if (UserDBManager::user && UserDBManager::user->Current()) PlayerOptions::Apply(*UserDBManager::user->Current());
  // IsMusic answers false while there is no player record, so the music then stays off.
  if (self->music && GameFlowBackend::Current().IsMusic()) self->music->SetEnabled(true);

  for (auto& o : self->activateOnLoad)
    if (o) o->SetActive(true);
  co_await NextStep();
  if (!self) co_return;
  for (auto& o : self->destroyOnLoad)
    if (o) GameObject::Destroy(o.Get());
  self->_loaded = true;
}

void GameLoader::OnDestroy() {
  // Another loader may have taken the slot since; its pointer must survive this one's end.
  if (instance == this) instance = nullptr;
  UserDBManager::Shutdown();
}

}  // namespace df
