/*
 * Turns a window's request into a log line followed by the sound or vibration call. Logging comes
 * first and does not depend on whether anything is then heard or felt.
 */
#include "ui/game/ScreenFeedback.h"

#include "engine/core/Log.h"
#include "gameplay/AudioSettings.h"
#include "gameplay/Vibration.h"

namespace df {

const char* ScreenFeedback::Name(ScreenSound sound) {
  switch (sound) {
    case ScreenSound::TapButton: return "TapButton";
    case ScreenSound::Victory: return "Victory";
    case ScreenSound::PreComplete: return "PreComplete";
    case ScreenSound::ErrorElement: return "ErrorElement";
    case ScreenSound::SwipeWindow: return "SwipeWindow";
  }
  return "?";
}

void ScreenFeedback::PlaySound(ScreenSound sound) {
  Log::Info(std::string("Sound ") + Name(sound));
  // A new ScreenSound needs a case here and in Name; without them it would be logged as "?" and
  // play the tap sound, this starting value.
  SoundTypes type = SoundTypes::TapButton;
  switch (sound) {
    case ScreenSound::TapButton: type = SoundTypes::TapButton; break;
    case ScreenSound::Victory: type = SoundTypes::Victory; break;
    case ScreenSound::PreComplete: type = SoundTypes::PreComplete; break;
    case ScreenSound::ErrorElement: type = SoundTypes::ErrorElement; break;
    case ScreenSound::SwipeWindow: type = SoundTypes::SwipeWindow; break;
  }
  AudioSettings::PlaySound(type);
}

void ScreenFeedback::Vibrate() {
  Log::Info("Vibrate");
  Vibration::Feedback();
}

}  // namespace df
